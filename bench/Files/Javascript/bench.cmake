# JSON.parse of the script object layer beside json-c's tokener alone.
quill_add_bench(bench_json_parse SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_json_parse.cpp LIBS quill assetwriter)
