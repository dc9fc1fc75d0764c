list(APPEND LAYER_SOURCES ${base}/test/Audio.cpp)
