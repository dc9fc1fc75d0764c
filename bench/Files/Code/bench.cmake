quill_add_bench(bench_value SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_value.cpp LIBS quill)
quill_add_bench(bench_vm_exec SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_VM_Exec.cpp LIBS quill)
quill_add_bench(bench_instance SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_instance.cpp LIBS quill)
quill_add_bench(bench_collision SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_collision.cpp LIBS quill)
