quill_add_bench(bench_javascript_property SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Javascript_Property.cpp
  LIBS quill assetwriter)
quill_add_bench(bench_javascript_number_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Javascript_NumberText.cpp
  LIBS quill)
