quill_add_test(test_program_entry LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_QuillonM.cpp)
