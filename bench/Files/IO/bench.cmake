quill_add_bench(bench_io SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_io.cpp LIBS quill assetwriter)
