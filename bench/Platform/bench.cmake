quill_add_bench(bench_memory SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_memory.cpp LIBS quill)
quill_add_bench(bench_skeleton SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_skeleton.cpp)
