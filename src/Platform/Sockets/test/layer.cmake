# The test back end makes the same POSIX calls behind its own checks.
list(APPEND LAYER_SOURCES ${base}/test/Sockets.cpp ${base}/posix/SocketsPosix.cpp)
