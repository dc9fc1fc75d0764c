if(NOT QUILL_TSAN)
  add_executable(quill_error_helper ${CMAKE_CURRENT_LIST_DIR}/error_helper.cpp)
  target_link_libraries(quill_error_helper PRIVATE quill ${QUILL_TEST_LAYERS})
endif()
quill_add_test(test_error_report LABEL sub1 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Quillon.cpp LIBS assetwriter)
if(TARGET test_error_report)
  target_compile_definitions(test_error_report PRIVATE ERROR_HELPER="$<TARGET_FILE:quill_error_helper>")
  add_dependencies(test_error_report quill_error_helper)
endif()
quill_add_test(test_startup_wiring LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Startup_Wiring.cpp
  LIBS assetwriter)
