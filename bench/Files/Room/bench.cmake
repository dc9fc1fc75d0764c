quill_add_bench(bench_room SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_room.cpp LIBS quill assetwriter)
