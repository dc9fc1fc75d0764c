quill_add_test(test_carray LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cARRAY.cpp)
quill_add_test(test_tbitmap LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_TBitmap.cpp)
# The OS back ends on the test System back end, over the program's start-up.
quill_add_test(test_platform_services LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Platform_Services.cpp
  LIBS assetwriter)
include(${CMAKE_CURRENT_LIST_DIR}/../../Platform/System/tests.cmake)
