quill_add_test(test_load_save LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_LoadSave.cpp)
# File safety: the sandbox readers and writers and INI writes (subsystem 3),
# the entry's '@' moves and command-line tokens (subsystem 2).
quill_add_test(test_file_safety LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_FileSafety.cpp)
quill_add_test(test_file_safety_entry LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_FileSafety_Entry.cpp)
if(TARGET test_file_safety_entry)
  target_compile_definitions(test_file_safety_entry PRIVATE QUILLRUN_DATA="$<TARGET_FILE:quillrun-data>")
  add_dependencies(test_file_safety_entry quillrun-data)
endif()
# The HTTP client: over the curl back end against http_server.py on
# 127.0.0.1 in a booted engine (the built-ins and URL images too), and over
# the test back end's scripted replies. Worker threads: also under
# ThreadSanitizer.
quill_add_curl_test(test_http_client LABEL sub8 TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_LoadSave_Http.cpp ${CMAKE_CURRENT_LIST_DIR}/test_LoadSave_HttpBuiltins.cpp
  LIBS assetwriter)
quill_add_test(test_http_client_scripted LABEL sub8 TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_LoadSave_HttpScripted.cpp
  LIBS assetwriter)
