quill_add_test(test_code_value LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Code_Value.cpp)
