quill_add_fuzz(fuzz_bmp SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_bmp.cpp LIBS quill
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/bmp_corpus)
