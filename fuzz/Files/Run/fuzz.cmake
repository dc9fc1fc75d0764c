# The saved-game loader over arbitrary bytes in a running game. The seed is a
# saved game of the fuzzer's world; test_run_savegame rewrites it
# (QUILL_WRITE_SEEDS=1).
quill_add_fuzz_target(fuzz_run_savegame SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_Run_SaveGame.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/savegame_corpus SECONDS 20
  REACHES Game_LoadSections)
