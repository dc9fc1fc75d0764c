# The extension packages, their records and the shared-library layer.
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Extension_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Extension_Class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Extension_DLL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Extension_DLLCall.cpp
)
