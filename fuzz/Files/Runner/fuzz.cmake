# The asset-block loader over in-memory blocks. Seeds are blocks written by the
# asset writer; test_runner_form regenerates them (QUILL_WRITE_SEEDS=1).
quill_add_fuzz_target(fuzz_runner_form SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_Runner_Form.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/loader_corpus SECONDS 20
  REACHES ProcessChunks)
