quill_add_test(test_variable_instance LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Variable_Instance.cpp)
quill_add_test(test_variable_startup LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Variable_Startup.cpp
  LIBS assetwriter)
