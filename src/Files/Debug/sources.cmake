# The dialogs: the asynchronous and modal dialogs, the file dialogs.
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/InputQuery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileDialog.cpp
)
# The display orientation beside the debug overlay.
list(APPEND QUILL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Display_Orientation.cpp)
