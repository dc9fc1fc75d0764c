# The game's code for menus and HUD: the screens, their input and drawing scripts, pause, pop-ups and HUD.
# One file per line, in name order; the build binds every qsl_ function these files define.
list(APPEND NEBULA_CODE
  ${CMAKE_CURRENT_LIST_DIR}/drawing_and_utilities.cpp
  ${CMAKE_CURRENT_LIST_DIR}/popups.cpp
)
