list(APPEND LAYER_SOURCES ${base}/posix/System.cpp)
