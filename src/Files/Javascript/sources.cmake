list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_Number.cpp
)
