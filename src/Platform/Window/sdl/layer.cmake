list(APPEND LAYER_SOURCES ${base}/sdl/Window.cpp ${base}/sdl/Keys.cpp)
