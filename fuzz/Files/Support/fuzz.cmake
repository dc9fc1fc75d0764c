quill_add_fuzz_target(fuzz_stream SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_stream.cpp LIBS quill
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/stream_corpus
  REACHES CStream::FromHex)
# Every ds text reader over arbitrary texts; seeds are the golden texts of
# test_ds_text (tests/Files/Support/ds_text_oracle.py writes them).
quill_add_fuzz_target(fuzz_ds_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_ds_text.cpp LIBS quill
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/ds_text_corpus SECONDS 20
  REACHES CDS_Map::ReadText)
