quill_add_bench(bench_value SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_value.cpp LIBS quill)
