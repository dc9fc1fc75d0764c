list(APPEND LAYER_SOURCES ${base}/sdl/Window.cpp ${base}/sdl/WindowX11.cpp ${base}/sdl/Keys.cpp ${base}/sdl/Dialogs.cpp)
