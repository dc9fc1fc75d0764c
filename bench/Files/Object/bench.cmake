quill_add_bench(bench_dispatch SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_dispatch.cpp LIBS quill assetwriter)
