quill_add_test(test_script_main LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Script_Main.cpp
  LIBS assetwriter)
