quill_add_bench(bench_javascript_property SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Javascript_Property.cpp
  LIBS quill assetwriter)
quill_add_bench(bench_javascript_number_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Javascript_NumberText.cpp
  LIBS quill)
quill_add_bench(bench_javascript_array_string SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Javascript_ArrayString.cpp
  LIBS quill assetwriter)
quill_add_bench(bench_javascript_instances SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Javascript_Instances.cpp
  LIBS quill assetwriter)
# JSON.parse of the script object layer beside json-c's tokener alone.
quill_add_bench(bench_json_parse SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_json_parse.cpp LIBS quill assetwriter)
