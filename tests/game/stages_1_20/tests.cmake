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
# The tutorial's own statements and edge cases, stage 4 in a room 800 wide, stage 5's closing wave.
quill_add_test(test_game_stages_0_5_cases LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Stages0To5Cases.cpp
  LIBS nebula_startup assetwriter)
# The tutorial and stage 1 cleared from scripted input alone, with golden state hashes (StageClearRun.h).
quill_add_test(test_game_stages_0_5_clear LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Stages0To5Clear.cpp
  LIBS nebula_startup assetwriter)
# The tutorial's first message with its enemy and stage 3's three rows of nine, drawn on the real gl back end
# under a private Xvfb (a program of its own, run alone).
quill_add_gl_test(test_game_stages_0_5_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Stages0To5_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
