quill_add_test(test_font_table LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Font_Table.cpp
  LIBS assetwriter)
if(TARGET test_font_table)
  target_include_directories(test_font_table PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
quill_add_test(test_font_runtime LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Font_RunTime.cpp)
if(TARGET test_font_runtime)
  target_include_directories(test_font_runtime PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
find_package(PNG REQUIRED)
quill_add_test(test_font_boot LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Font_Boot.cpp
  LIBS assetwriter PNG::PNG)
if(TARGET test_font_boot)
  target_include_directories(test_font_boot PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

# Font quads on the real gl back end under a private Xvfb.
if(QUILL_REAL_PLATFORM AND NOT QUILL_TSAN)
  find_package(SDL2 REQUIRED)
  set(_font_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _font_layers platform_window_test platform_graphics_test)
  add_executable(test_font_draw_gl ${CMAKE_CURRENT_LIST_DIR}/test_Font_Draw_GL.cpp)
  target_include_directories(test_font_draw_gl PRIVATE ${PROJECT_SOURCE_DIR}/tests
                             ${PROJECT_SOURCE_DIR}/tests/Platform)
  target_link_libraries(test_font_draw_gl PRIVATE GTest::gtest quill platform_window_real
                        platform_graphics_real ${_font_layers} SDL2::SDL2 PNG::PNG)
  gtest_discover_tests(test_font_draw_gl DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS sub5 ENVIRONMENT "QUILL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}" RUN_SERIAL TRUE
    TEST_PREFIX "test_font_draw_gl.")
endif()
