# json_decode over arbitrary texts, each decoded tree encoded again.
quill_add_fuzz_target(fuzz_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_json.cpp LIBS quill
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/json_corpus SECONDS 20
  REACHES Json_DecodeToDsMap)
