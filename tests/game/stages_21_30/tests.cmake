# The tests of src/game/stages_21_30/: each program added with quill_add_test(<name> LABEL game SOURCES ...
# LIBS nebula_startup assetwriter), booting the game through ../NebulaTest.h.
# scr_hardcore_completed called by hand on a table of levels and marks, and by the player's end step.
quill_add_test(test_game_hardcore_completed LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_HardcoreCompleted.cpp
  LIBS nebula_startup assetwriter)
# The hardcore advance with instances placed by hand and runs compared with each other: what holds a wave,
# the Create's wave 0, hardcore levels without a stage, two seeds, global.level, the stages' edge rows.
quill_add_test(test_game_hardcore_edges LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_HardcoreEdges.cpp
  LIBS nebula_startup assetwriter)
# The end of a hardcore stage: stage 10's boss, ending, win and credits with golden state hashes; stage 1 won
# leading on to stage 2.
quill_add_test(test_game_hardcore_ending LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_HardcoreEnding.cpp
  LIBS nebula_startup assetwriter)
# Stage 1's column and stage 7's four sides drawn on the gl back end.
quill_add_gl_test(test_game_hardcore_scenes_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_HardcoreScenes_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# The ten hardcore stages driven through their waves, against hardcore_reader.py's reading of
# hardcore_tables.txt.
quill_add_test(test_game_hardcore_stages LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_HardcoreStages.cpp
  LIBS nebula_startup assetwriter)
# Hardcore stage 1 cleared from steered input alone to stage 2's wave 0, replayed from the finished
# recording in a second boot, with golden state hashes at each wave.
quill_add_test(test_game_hardcore_clear LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_HardcoreClear.cpp
  LIBS nebula_startup assetwriter)
