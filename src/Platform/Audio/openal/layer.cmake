list(APPEND LAYER_SOURCES ${base}/openal/Audio.cpp)
