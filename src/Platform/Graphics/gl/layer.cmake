list(APPEND LAYER_SOURCES ${base}/gl/Graphics.cpp ${base}/gl/Graphics_Surfaces.cpp)
