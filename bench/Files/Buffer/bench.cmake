quill_add_bench(bench_buffer SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_buffer.cpp LIBS quill)
