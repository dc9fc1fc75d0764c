quill_add_test(test_option_main LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Option_Main.cpp
  LIBS assetwriter)
