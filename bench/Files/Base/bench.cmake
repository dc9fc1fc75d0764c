quill_add_bench(bench_common SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_common.cpp LIBS quill ZLIB::ZLIB)
