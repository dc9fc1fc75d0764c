quill_add_test(test_javascript_number LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_Number.cpp)
quill_add_test(test_javascript_object LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_Object.cpp
  LIBS assetwriter)
quill_add_test(test_javascript_property LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_Property.cpp
  LIBS assetwriter)
quill_add_test(test_javascript_array LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_Array.cpp
  LIBS assetwriter)
quill_add_test(test_javascript_call LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_Call.cpp
  LIBS assetwriter)
quill_add_test(test_javascript_iterator LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_Iterator.cpp
  LIBS assetwriter)
quill_add_test(test_javascript_startup LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_Startup.cpp
  LIBS assetwriter)
quill_add_test(test_javascript_number_text LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_NumberText.cpp)
quill_add_test(test_javascript_conversion LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_Conversion.cpp
  LIBS assetwriter)
quill_add_test(test_javascript_exception LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_Exception.cpp
  LIBS assetwriter)
quill_add_test(test_javascript_script LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_Script.cpp
  LIBS assetwriter)
quill_add_test(test_javascript_text LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_Text.cpp)
quill_add_test(test_javascript_library LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_Library.cpp
  LIBS assetwriter)
quill_add_test(test_javascript_array_library LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_ArrayLibrary.cpp
  LIBS assetwriter)
quill_add_test(test_javascript_string LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_String.cpp
  LIBS assetwriter)
quill_add_test(test_javascript_number_library LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_NumberLibrary.cpp
  LIBS assetwriter)
quill_add_test(test_javascript_error_library LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_ErrorLibrary.cpp
  LIBS assetwriter)
quill_add_test(test_javascript_date LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_Date.cpp
  LIBS assetwriter)
quill_add_test(test_javascript_json LABEL sub20
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Javascript_Json.cpp
  LIBS assetwriter)
