list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_Array.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_Call.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_Compare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_Create.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_Exception.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_Function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_Global.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_Init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_Intrinsics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_Iterator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_Number.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_NumberText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_Object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_Property.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_Text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Javascript_UTF16.cpp
)
