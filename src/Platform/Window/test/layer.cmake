list(APPEND LAYER_SOURCES ${base}/test/Window.cpp)
