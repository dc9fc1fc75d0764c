quill_add_test(test_variable_instance LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Variable_Instance.cpp)
quill_add_test(test_variable_startup LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Variable_Startup.cpp
  LIBS assetwriter)
# The global built-in variables on state the test owns, and in a game started
# through the program's start-up.
quill_add_test(test_variable_global LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Variable_Global.cpp)
quill_add_test(test_variable_global_world LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Variable_GlobalWorld.cpp
  LIBS assetwriter)
