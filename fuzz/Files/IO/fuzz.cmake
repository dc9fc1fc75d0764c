quill_add_fuzz_target(fuzz_ini_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_IniFile.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/ini-corpus
  LIBS quill
  REACHES IniFile::ParseBytes)
# Input playback over arbitrary recording files.
quill_add_fuzz_target(fuzz_input_playback SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_input_playback.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/playback_corpus REACHES IO_PlaybackFrame)
