quill_add_test(test_image_decode LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Image_Decode.cpp)
quill_add_test(test_image_write_png LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Image_WritePNG.cpp)
quill_add_test(test_textures LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Win32/test_TexturesM.cpp)
quill_add_test(test_graphics_surface LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Win32/test_Graphics_Surface.cpp)
quill_add_test(test_graphics_surface_boot LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Win32/test_Graphics_Surface_Boot.cpp
  LIBS assetwriter)
if(TARGET test_graphics_surface_boot)
  target_include_directories(test_graphics_surface_boot PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

# Surfaces on the real gl back end under a private Xvfb.
if(QUILL_REAL_PLATFORM AND NOT QUILL_TSAN)
  find_package(SDL2 REQUIRED)
  find_package(PNG REQUIRED)
  set(_surface_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _surface_layers platform_window_test platform_graphics_test)
  add_executable(test_graphics_surface_gl ${CMAKE_CURRENT_LIST_DIR}/Win32/test_Graphics_Surface_GL.cpp)
  target_include_directories(test_graphics_surface_gl PRIVATE ${PROJECT_SOURCE_DIR}/tests
                             ${PROJECT_SOURCE_DIR}/tests/Platform)
  target_link_libraries(test_graphics_surface_gl PRIVATE GTest::gtest quill platform_window_real
                        platform_graphics_real ${_surface_layers} SDL2::SDL2 PNG::PNG)
  gtest_discover_tests(test_graphics_surface_gl DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS sub4 ENVIRONMENT "QUILL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}" RUN_SERIAL TRUE
    TEST_PREFIX "test_graphics_surface_gl.")
endif()
