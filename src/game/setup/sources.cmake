# The game's code for set-up, save data and platform integration: start-up, globals, controls, save file,
# rank, main controller, sound, gamepad, achievements, lighting device, panel applet.
# One file per line, in name order; the build binds every qsl_ function these files define.
list(APPEND NEBULA_CODE
  ${CMAKE_CURRENT_LIST_DIR}/achievements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/alienfx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/developer_scripts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_load_scores.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_logitech.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_main_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rank.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_migration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_gamepad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_and_music.cpp
)
# The panel applet's page, shipped beside the programs (obj_logitech registers it from working_directory).
configure_file(${CMAKE_CURRENT_LIST_DIR}/applet.html ${CMAKE_CURRENT_BINARY_DIR}/applet.html COPYONLY)
