quill_add_test(test_load_save LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_LoadSave.cpp)
