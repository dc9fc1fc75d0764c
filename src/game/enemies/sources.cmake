# The game's code for enemies: the enemy scripts, the enemy parent, the enemy types and their weapons.
# One file per line, in name order; the build binds every qsl_ function these files define.
list(APPEND NEBULA_CODE
)
