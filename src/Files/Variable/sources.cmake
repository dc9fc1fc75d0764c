list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Variable_BuiltIn.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Variable_Access.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Variable_Global.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Variable_Instance.cpp
)
