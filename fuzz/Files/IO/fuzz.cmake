quill_add_fuzz_target(fuzz_ini_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_IniFile.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/ini-corpus
  LIBS quill
  REACHES IniFile::ParseBytes)
