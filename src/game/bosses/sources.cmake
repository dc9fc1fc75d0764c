# The game's code for bosses: the eight bosses with their parts and weapons.
# One file per line, in name order; the build binds every qsl_ function these files define.
list(APPEND NEBULA_CODE
)
