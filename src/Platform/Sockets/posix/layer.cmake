list(APPEND LAYER_SOURCES ${base}/posix/Sockets.cpp ${base}/posix/SocketsPosix.cpp)
