# The tests of src/game/setup/: each program added with quill_add_test(<name> LABEL game SOURCES ...
# LIBS nebula_startup assetwriter), booting the game through ../NebulaTest.h.
quill_add_test(test_game_startup LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_StartUp.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_controls LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Controls.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_gamepad LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Gamepad.cpp
  LIBS nebula_startup assetwriter)

# The save file, the migration of older saves (local files and the store's cloud), each alone and through
# the start-up, with the Python writer and reader of the save text beside them.
quill_add_test(test_game_save LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_save_file.cpp ${CMAKE_CURRENT_LIST_DIR}/test_save_migration.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_save_startup.cpp
  LIBS nebula_startup assetwriter)

# Rank and experience against a Python model of the formulas, and the developer's key handler.
quill_add_test(test_game_rank LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rank.cpp ${CMAKE_CURRENT_LIST_DIR}/test_developer_scripts.cpp
  LIBS nebula_startup assetwriter)
