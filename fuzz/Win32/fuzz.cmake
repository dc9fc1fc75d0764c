quill_add_fuzz_target(fuzz_command_line
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_CommandLine.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/cmdline-corpus
  LIBS quill
  REACHES ParseCommandLine)
