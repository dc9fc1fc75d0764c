quill_add_fuzz_target(fuzz_bmp SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_bmp.cpp LIBS quill
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/bmp_corpus
  REACHES TBitmap::LoadFromStream)
