# The dialogs over the program's start-up on the test window back end.
quill_add_test(test_input_query LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_InputQuery.cpp
  LIBS assetwriter)
quill_add_test(test_file_dialog LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_FileDialog.cpp
  LIBS assetwriter)
