# JSON.parse of the script object layer over arbitrary bytes, each value
# stringified and parsed again; Date.parse over arbitrary texts, each time of
# a year 0-9999 read back from its ISO text.
quill_add_fuzz_target(fuzz_json_parse SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_json_parse.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/json_parse_corpus SECONDS 20
  REACHES JS_JsonParseText)
quill_add_fuzz_target(fuzz_date_parse SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_date_parse.cpp LIBS quill
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/date_parse_corpus SECONDS 15
  REACHES Date_ParseText)
