quill_add_test(test_audio_fake LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_AudioFake.cpp)
