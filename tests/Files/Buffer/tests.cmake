quill_add_test(test_buffer LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_IBuffer.cpp)
