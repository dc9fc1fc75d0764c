quill_add_test(test_music_interpreter LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Music_Interpreter.cpp)
