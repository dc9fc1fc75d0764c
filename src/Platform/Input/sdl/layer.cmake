list(APPEND LAYER_SOURCES ${base}/sdl/Input.cpp)
