list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Object_Class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Object_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Object_Lists.cpp
)
