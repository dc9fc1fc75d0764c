list(APPEND LAYER_SOURCES ${base}/posix/Sockets.cpp)
