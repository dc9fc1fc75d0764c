# external_call2 by index beside the bound entry through a function pointer,
# over the extension tests' library.
quill_add_bench(bench_extension_call SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Extension_Call.cpp LIBS quill)
add_dependencies(bench_extension_call testext)
target_compile_definitions(bench_extension_call PRIVATE TESTEXT_PATH="$<TARGET_FILE:testext>")
