quill_add_bench(bench_ds SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_ds.cpp LIBS quill)
quill_add_bench(bench_ds_growth SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_ds_growth.cpp LIBS quill)
