list(APPEND LAYER_SOURCES ${base}/test/Http.cpp)
