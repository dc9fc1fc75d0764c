quill_add_test(test_digest LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Digest.cpp LIBS ZLIB::ZLIB)
quill_add_test(test_common LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Common.cpp)
quill_add_test(test_common_thread LABEL sub1 TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Common_Thread.cpp)
quill_add_test(test_console LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Console.cpp)
