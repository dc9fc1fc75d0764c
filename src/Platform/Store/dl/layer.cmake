list(APPEND LAYER_SOURCES ${base}/dl/Store.cpp)
