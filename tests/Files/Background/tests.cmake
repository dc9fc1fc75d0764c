find_package(PNG REQUIRED)
quill_add_test(test_background_table LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Background_Table.cpp
  LIBS assetwriter)
if(TARGET test_background_table)
  target_include_directories(test_background_table PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
quill_add_test(test_background_files LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Background_Files.cpp
  LIBS assetwriter)
quill_add_test(test_background_draw LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Background_Draw.cpp
  LIBS assetwriter)
quill_add_test(test_background_boot LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Background_Boot.cpp
  LIBS assetwriter PNG::PNG)

# Downloads from a local http.server through the real HTTP layer (curl); also
# built under ThreadSanitizer (the transfers run on the layer's workers).
if(QUILL_REAL_PLATFORM)
  set(_bg_http_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _bg_http_layers platform_http_test)
  add_executable(test_background_http ${CMAKE_CURRENT_LIST_DIR}/test_Background_Http.cpp)
  target_include_directories(test_background_http PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_background_http PRIVATE GTest::gtest_main quill platform_http_real ${_bg_http_layers}
                        assetwriter)
  gtest_discover_tests(test_background_http DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT} DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT}
    PROPERTIES LABELS sub5 ENVIRONMENT "QUILL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TEST_PREFIX "test_background_http.")
endif()
quill_add_test(test_background_seeds LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Background_Seeds.cpp
  LIBS assetwriter)

# The drawing operations on the real gl back end under a private Xvfb.
quill_add_gl_test(test_background_draw_gl LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Background_Draw_GL.cpp
  LIBS assetwriter PNG::PNG)
