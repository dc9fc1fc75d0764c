list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Background_Class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Background_Draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Background_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Background_Http.cpp
)
