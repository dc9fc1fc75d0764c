list(APPEND LAYER_SOURCES ${base}/test/Store.cpp)
