quill_add_fuzz(fuzz_audio_group_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_AudioGroupFile.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/groupfile-corpus
  LIBS quill assetwriter)

# The Ogg memory readers (header reader and whole-sound decoder) over
# arbitrary bytes; seeds are tiny oggenc files (mono, stereo, three channels).
quill_add_fuzz(fuzz_ogg SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_ogg.cpp LIBS quill
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/ogg_corpus SECONDS 20)
