# The game's code for stages 21-30 and the hardcore stages.
# One file per line, in name order; the build binds every qsl_ function these files define.
list(APPEND NEBULA_CODE
  ${CMAKE_CURRENT_LIST_DIR}/scr_hardcore_1_10.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_hardcore_completed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_hardcore_mode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_level_21.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_level_22_25.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_level_26_30.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_level_completed.cpp
)
