list(APPEND LAYER_SOURCES ${base}/test/System.cpp)
