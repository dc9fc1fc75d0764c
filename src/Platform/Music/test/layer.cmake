list(APPEND LAYER_SOURCES ${base}/MusicInterpreter.cpp ${base}/test/Music.cpp)
