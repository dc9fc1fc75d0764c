quill_add_bench(bench_function_math SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Function_Math.cpp LIBS quill)
quill_add_bench(bench_json_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_json_decode.cpp LIBS quill assetwriter)
quill_add_bench(bench_function_resource SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Function_Resource.cpp
  LIBS quill assetwriter)
