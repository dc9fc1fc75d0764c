# CPath::GetPosition on a 40-point smooth path beside a plain scan of its
# distance array.
quill_add_bench(bench_path SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Path.cpp LIBS quill)
