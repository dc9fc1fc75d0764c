# The game's code for player and game modes: the ship, power-ups, particles, skins, the mode controllers and
# the endless, wave, co-op and music modes, tutorial and ending.
# One file per line, in name order; the build binds every qsl_ function these files define.
list(APPEND NEBULA_CODE
)
