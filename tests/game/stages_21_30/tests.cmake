# The tests of src/game/stages_21_30/: each program added with quill_add_test(<name> LABEL game SOURCES ...
# LIBS nebula_startup assetwriter), booting the game through ../NebulaTest.h.
# Stage 21 driven through its waves, against stage_21_reader.py's own reading of stage_21_table.txt: the
# table's creates as a multiset and in the order of the list under it; its bounds and its waves without a case.
quill_add_test(test_game_stage_21 LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Stage21.cpp
  LIBS nebula_startup assetwriter)
# Stage 21's wave 2 drawn on the real gl back end under a private Xvfb: its three diamonds inside the room.
quill_add_gl_test(test_game_stage_21_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Stage21_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# Stage 21 cleared from steered input alone to stage 22's wave 0, replayed from the finished recording in a
# second boot, with golden state hashes at each wave.
quill_add_test(test_game_stage_21_clear LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Stage21Clear.cpp
  LIBS nebula_startup assetwriter)
# Stages 22 to 25 through their waves against stages_22_25_reader.py and the committed copy of their tables,
# their edge cases on the game's instances, and boss 5's stage closing after its segments.
quill_add_test(test_game_stages_22_25 LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Stages22To25.cpp
  LIBS nebula_startup assetwriter)
# Stage 22's rainbow column entering and stage 24's V, drawn on the real gl back end under a private Xvfb.
quill_add_gl_test(test_game_stages_22_25_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Stages22To25_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# Stage 22 cleared from scripted input and stage 23 begun, with golden state hashes, two boots alike.
quill_add_test(test_game_stages_22_25_clear LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Stages22To25Clear.cpp
  LIBS nebula_startup assetwriter)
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
