quill_add_bench(bench_run SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_run.cpp LIBS quill assetwriter)
