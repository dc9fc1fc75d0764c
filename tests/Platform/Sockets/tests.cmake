# The Sockets layer's own tests: its POSIX side on real loopback sockets (the
# calls both back ends make; threaded, so also under ThreadSanitizer) and the
# test back end that the networking tests stand on.
quill_add_test(test_sockets_posix LABEL platform TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sockets_Posix.cpp)
quill_add_test(test_sockets_fake LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sockets_Fake.cpp)
