# The game's code for stages 1-20: the level-mode stage scripts from the tutorial to stage 20.
# One file per line, in name order; the build binds every qsl_ function these files define.
list(APPEND NEBULA_CODE
  ${CMAKE_CURRENT_LIST_DIR}/scr_level_1_5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_level_mode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_level_tutorial.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stage_spawn.cpp
)
