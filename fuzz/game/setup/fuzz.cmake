# The game's save-file reader (and the older stats file's) over arbitrary file contents, in the booted
# game; seeds are save lines that tests/game/setup/save_text.py writes. The game's code carries the
# coverage instrumentation, so that the reach check sees its reader.
target_compile_options(nebula PRIVATE -fsanitize=fuzzer-no-link)
quill_add_fuzz_target(fuzz_save_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_save_file.cpp
  LIBS nebula_startup assetwriter CORPUS ${CMAKE_CURRENT_LIST_DIR}/save_file_corpus SECONDS 20
  REACHES qsl_Script_scr_data_load)
