quill_add_bench(bench_motion_path SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_motion_path.cpp LIBS quill assetwriter)
