# The tests of src/game/menus/: each program added with quill_add_test(<name> LABEL game SOURCES ...
# LIBS nebula_startup assetwriter), booting the game through ../NebulaTest.h.
quill_add_test(test_game_menu_drawing LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_DrawingAndUtilities.cpp
  LIBS nebula_startup assetwriter)
# The notification boxes and floating texts, with a Python model of their motion.
quill_add_test(test_game_popups LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Popups.cpp
  LIBS nebula_startup assetwriter)
# A settled notice drawn on the real gl back end under a private Xvfb (a program of its own, run alone).
quill_add_gl_test(test_game_popups_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Popups_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
