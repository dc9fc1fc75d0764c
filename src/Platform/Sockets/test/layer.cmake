list(APPEND LAYER_SOURCES ${base}/test/Sockets.cpp)
