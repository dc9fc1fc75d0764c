list(APPEND LAYER_SOURCES ${base}/test/Music.cpp)
