quill_add_test(test_support_file LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Support_FileM.cpp)
