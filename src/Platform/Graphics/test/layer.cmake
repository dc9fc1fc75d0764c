list(APPEND LAYER_SOURCES ${base}/test/Graphics.cpp ${base}/test/Graphics_Shaders.cpp)
