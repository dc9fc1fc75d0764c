# The tests of src/game/stages_21_30/: each program added with quill_add_test(<name> LABEL game SOURCES ...
# LIBS nebula_startup assetwriter), booting the game through ../NebulaTest.h.
# Stage 26 cleared from keyboard input alone on to stage 27's first wave, with golden state hashes.
quill_add_test(test_game_stage_26_clear LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Stage26Clear.cpp
  LIBS nebula_startup assetwriter)
# scr_level_completed called on levels marked and unmarked, 30 and the rest, and levels the array lacks.
quill_add_test(test_game_level_completed LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_LevelCompleted.cpp
  LIBS nebula_startup assetwriter)
# Stages 26 to 30 driven through their waves, against count_table_reader.py's reading of
# stages_26_30_tables.txt, and the cases at the tables' edges.
quill_add_test(test_game_stages_26_30 LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Stages26To30.cpp
  LIBS nebula_startup assetwriter)
# Stage 26's first wave and stage 30's ending drawn on the real gl back end under a private Xvfb.
quill_add_gl_test(test_game_stages_26_30_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Stages26To30_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
