quill_add_test(test_carray LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cARRAY.cpp)
quill_add_test(test_tbitmap LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_TBitmap.cpp)
