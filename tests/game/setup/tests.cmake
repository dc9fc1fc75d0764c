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
