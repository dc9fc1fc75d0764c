quill_add_test(test_path_main LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Path_Main.cpp)
