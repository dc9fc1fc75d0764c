quill_add_test(test_timeline LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_TimeLine.cpp
  LIBS assetwriter)
