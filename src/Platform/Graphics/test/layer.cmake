list(APPEND LAYER_SOURCES ${base}/test/Graphics.cpp)
