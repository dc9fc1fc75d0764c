# The game's code for menus and HUD: the screens, their input and drawing scripts, pause, pop-ups and HUD.
# One file per line, in name order; the build binds every qsl_ function these files define.
list(APPEND NEBULA_CODE
)
