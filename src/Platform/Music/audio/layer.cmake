list(APPEND LAYER_SOURCES ${base}/MusicInterpreter.cpp ${base}/audio/Music.cpp)
