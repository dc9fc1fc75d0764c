# The display orientation beside the debug overlay.
list(APPEND QUILL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Display_Orientation.cpp)
