list(APPEND LAYER_SOURCES ${base}/audio/Music.cpp)
