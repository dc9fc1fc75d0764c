list(APPEND LAYER_SOURCES ${base}/gl/Graphics.cpp ${base}/gl/Graphics_Programs.cpp ${base}/gl/Graphics_Stream.cpp
     ${base}/gl/Graphics_Surfaces.cpp ${base}/gl/Graphics_Shaders.cpp)
