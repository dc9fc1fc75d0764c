list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Motion_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Motion_Grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Motion_Functions.cpp
)
