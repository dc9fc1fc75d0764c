list(APPEND LAYER_SOURCES ${base}/sdl/Window.cpp)
