quill_add_test(test_audio_assets LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Audio_Assets.cpp
  LIBS assetwriter)
quill_add_test(test_audio_voices LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Audio_Voices.cpp
  LIBS assetwriter)
quill_add_test(test_audio_emitters LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Audio_Emitters.cpp
  LIBS assetwriter)
quill_add_test(test_audio_startup LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Audio_Startup.cpp
  LIBS assetwriter)
