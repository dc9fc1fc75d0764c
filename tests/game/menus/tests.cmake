# The tests of src/game/menus/: each program added with quill_add_test(<name> LABEL game SOURCES ...
# LIBS nebula_startup assetwriter), booting the game through ../NebulaTest.h.
quill_add_test(test_game_menu_drawing LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_DrawingAndUtilities.cpp
  LIBS nebula_startup assetwriter)
