quill_add_fuzz(fuzz_stream SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_stream.cpp LIBS quill
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/stream_corpus)
