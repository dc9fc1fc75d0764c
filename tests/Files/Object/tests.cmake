quill_add_test(test_object LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Object.cpp
  LIBS assetwriter)
quill_add_test(test_object_dispatch LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Object_Dispatch.cpp
  LIBS assetwriter)
