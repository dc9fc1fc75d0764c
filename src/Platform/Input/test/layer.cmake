list(APPEND LAYER_SOURCES ${base}/test/Input.cpp)
