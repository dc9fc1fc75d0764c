list(APPEND LAYER_SOURCES ${base}/curl/Http.cpp)
