quill_add_test(test_runner_form LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Runner_Form.cpp
  LIBS assetwriter)
if(TARGET test_runner_form)
  target_compile_definitions(test_runner_form PRIVATE QUILLRUN_DATA="$<TARGET_FILE:quillrun-data>")
  add_dependencies(test_runner_form quillrun-data)
endif()
quill_add_test(test_loader_seeds LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Seeds.cpp
  LIBS assetwriter)
# A failed load leaves no record pointing into its block, in process and in
# the program (-game A -exit B).
quill_add_test(test_runner_failed_load LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Runner_FailedLoad.cpp
  LIBS assetwriter)
if(TARGET test_runner_failed_load)
  target_compile_definitions(test_runner_failed_load PRIVATE QUILLRUN_DATA="$<TARGET_FILE:quillrun-data>")
  add_dependencies(test_runner_failed_load quillrun-data)
endif()
