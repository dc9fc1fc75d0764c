# The posix back end of the System layer under the OS back ends. Only in
# builds with the real back ends.
if(QUILL_REAL_PLATFORM AND NOT QUILL_TSAN)
  set(_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _layers platform_system_test)
  add_executable(test_system_posix ${CMAKE_CURRENT_LIST_DIR}/test_System_Posix.cpp)
  target_include_directories(test_system_posix PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_system_posix PRIVATE GTest::gtest_main quill platform_system_real ${_layers})
  gtest_discover_tests(test_system_posix DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT} DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT}
    PROPERTIES LABELS platform TEST_PREFIX "test_system_posix.")
endif()
