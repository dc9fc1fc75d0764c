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
