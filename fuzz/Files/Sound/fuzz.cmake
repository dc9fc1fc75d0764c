quill_add_fuzz(fuzz_audio_group_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_AudioGroupFile.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/groupfile-corpus
  LIBS quill assetwriter)
