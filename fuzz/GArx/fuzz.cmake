# The panel bridge's string arguments against the fake SDK (tests/GArx).
quill_add_fuzz(fuzz_garx SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_GArx.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus SECONDS 15 LIBS fakearxlog)
target_compile_definitions(fuzz_garx PRIVATE
  ARXBRIDGE_SO="$<TARGET_FILE:arxbridge>" FAKE_ARX_SDK="$<TARGET_FILE:fakearx_sdk>")
add_dependencies(fuzz_garx arxbridge fakearx_sdk)
# The fuzzer steers by the converter's branches, which live in the bridge.
target_compile_options(arxbridge PRIVATE -fsanitize=fuzzer-no-link)
