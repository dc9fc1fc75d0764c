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
# The menu input scripts, with keys and pad states injected step by step.
quill_add_test(test_game_menu_input LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_MenuInput.cpp
  LIBS nebula_startup assetwriter)
# The splash screen, the main menu and the mode selection, with a Python model of the selection's motion.
quill_add_test(test_game_first_screens LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Screens.cpp
  LIBS nebula_startup assetwriter)
# The splash screen, the main menu and the mode selection drawn on the real gl back end under a private Xvfb,
# their texts against PIL's measure (a program of its own, run alone).
quill_add_gl_test(test_game_first_screens_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Screens_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# The real program under Xvfb, played back through the splash screen and the main menu to "Save & Quit":
# it exits 0 and leaves its save file.
if(QUILL_REAL_PLATFORM AND NOT QUILL_TSAN AND NOT QUILL_SANITIZE)
  add_test(NAME game_menu_run_quillrun
    COMMAND ${NEBULA_TEST_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_menu_run.py $<TARGET_FILE:quillrun>)
  set_tests_properties(game_menu_run_quillrun PROPERTIES LABELS game RUN_SERIAL TRUE TIMEOUT 240)
endif()
# The leaderboard selection and viewer, on the local store over a database Python fills, and the HUD, with a
# Python model of its bars' easing.
quill_add_test(test_game_leaderboards LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Leaderboards.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_hud LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Hud.cpp
  LIBS nebula_startup assetwriter)
# The viewer's rows and the HUD drawn on the real gl back end under a private Xvfb, their texts against PIL's
# measure (a program of its own, run alone).
quill_add_gl_test(test_game_leaderboards_hud_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_LeaderboardsHud_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# The level and hardcore selections, the credits, and the extras with the enemy lists, with Python models of
# their views and the credits' timing and a check of the credits' text.
quill_add_test(test_game_level_select LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Selections.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_credits LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Credits.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_extras LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Extras.cpp
  LIBS nebula_startup assetwriter)
# The same screens drawn on the real gl back end under a private Xvfb, their texts against PIL's measure (a
# program of its own, run alone).
quill_add_gl_test(test_game_more_screens_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_MoreScreens_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# The settings menu with its audio, screen and other settings, and the pause menu, with keys and pad states
# injected step by step; the save file read by save_text.py, the store's rows by Python's sqlite3.
quill_add_test(test_game_settings LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Settings.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_pause LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Pause.cpp
  LIBS nebula_startup assetwriter)
# The settings menu, the full-screen switch (xwininfo) and the pause menu drawn on the real gl back end under
# a private Xvfb, their texts against PIL's measure (a program of its own, run alone).
quill_add_gl_test(test_game_settings_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Settings_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# The settings and pause tests hear the menu music: it is streamed from beside the program, where the main
# controller's test puts the tracks.
foreach(t test_game_settings test_game_pause)
  if(TARGET ${t} AND TARGET test_game_main_control)
    add_dependencies(${t} test_game_main_control)
  endif()
endforeach()
# The keyboard and gamepad controls screens, with keys and pad states injected step by step and the save file
# read by save_text.py; the statistics screen against statistics_model.py, the store's achievements seeded by
# Python's sqlite3.
quill_add_test(test_game_controls_settings LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ControlsSettings.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_statistics LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Statistics.cpp
  LIBS nebula_startup assetwriter)
# The keyboard screen capturing, the gamepad screen's pictures and the statistics' last section drawn on the
# real gl back end under a private Xvfb, their texts against PIL's measure (a program of its own).
quill_add_gl_test(test_game_controls_statistics_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ControlsStatistics_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# The real program under Xvfb played with xdotool's key events to the keyboard controls: "a" bound to Move
# left and the keypad's 5 refused, the save file read by save_text.py.
if(QUILL_REAL_PLATFORM AND NOT QUILL_TSAN AND NOT QUILL_SANITIZE)
  add_test(NAME game_controls_run_quillrun
    COMMAND ${NEBULA_TEST_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_controls_run.py $<TARGET_FILE:quillrun>
            ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(game_controls_run_quillrun PROPERTIES LABELS game RUN_SERIAL TRUE TIMEOUT 300)
endif()
