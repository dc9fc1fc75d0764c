# The game's code for menus and HUD: the screens, their input and drawing scripts, pause, pop-ups and HUD.
# One file per line, in name order; the build binds every qsl_ function these files define.
list(APPEND NEBULA_CODE
  ${CMAKE_CURRENT_LIST_DIR}/drawing_and_utilities.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_highscore_select.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_highscores.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_hud_draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_mode_select.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_splash_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/popups.cpp
  # Level and hardcore selection, credits, extras and the enemy lists.
  ${CMAKE_CURRENT_LIST_DIR}/obj_credits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_enemy_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_extras.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_hardcore_enemy_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_hardcore_select.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_level_select.cpp
)
# The settings menu with its audio, screen and other settings, and the pause menu.
list(APPEND NEBULA_CODE
  ${CMAKE_CURRENT_LIST_DIR}/menu_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_pause.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_settings_audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_settings_other.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_settings_screen.cpp
)
# The keyboard and gamepad controls settings, and the statistics screen.
list(APPEND NEBULA_CODE
  ${CMAKE_CURRENT_LIST_DIR}/obj_settings_controls_gamepad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_settings_controls_keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_statistics.cpp
)
