quill_add_bench(bench_network SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_network.cpp LIBS quill assetwriter)
quill_add_bench(bench_rely SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_rely.cpp LIBS quill assetwriter)
