# The tests of src/game/stages_1_20/: each program added with quill_add_test(<name> LABEL game SOURCES ...
# LIBS nebula_startup assetwriter), booting the game through ../NebulaTest.h.
# The advance and the spawn routine with instances placed by hand: what holds a wave, the pause, the won
# level, levels without a script, waves without a case, creates that make nothing.
quill_add_test(test_game_stage_advance LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_StageAdvance.cpp
  LIBS nebula_startup assetwriter)
# The tutorial and stages 1 to 5 driven through their waves, against stage_reader.py's reading of
# stages_0_5_tables.txt.
quill_add_test(test_game_stages_0_5 LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Stages0To5.cpp
  LIBS nebula_startup assetwriter)
# Stages 16 to 20 driven through their waves, against stages_16_20_reader.py's reading of
# stages_16_20_tables.txt; their loops' edge cases, stage 20 in another room size and behind boss 4's parts.
quill_add_test(test_game_stages_16_20 LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Stages16To20.cpp
  LIBS nebula_startup assetwriter)
# Stage 16's wave 3 drawn on the real gl back end under a private Xvfb: its row's hue ramp through red.
quill_add_gl_test(test_game_stages_16_20_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Stages16To20_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
