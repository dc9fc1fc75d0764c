quill_add_bench(bench_function_math SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Function_Math.cpp LIBS quill)
