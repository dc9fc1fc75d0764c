quill_add_bench(bench_room SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_room.cpp LIBS quill assetwriter)
quill_add_bench(bench_instance_lists SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_instance_lists.cpp LIBS quill assetwriter)
