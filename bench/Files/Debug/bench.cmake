quill_add_bench(bench_profiler SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_profiler.cpp LIBS quill assetwriter)
quill_add_bench(bench_debugger SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_debugger.cpp LIBS quill assetwriter)
