list(APPEND LAYER_SOURCES ${base}/gl/Graphics.cpp)
