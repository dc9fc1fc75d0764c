quill_add_fuzz_target(fuzz_value SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_value.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus_value SECONDS 15 LIBS quill
  REACHES RValue::Deserialise)
