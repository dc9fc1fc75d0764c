quill_add_test(test_sprite_table LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Table.cpp
  LIBS assetwriter)
quill_add_test(test_sprite_collision LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Collision.cpp)
quill_add_test(test_sprite_draw LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Draw.cpp)
if(TARGET test_sprite_draw)
  target_include_directories(test_sprite_draw PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

# The sprite drawing operations on the real gl back end under a private Xvfb.
if(QUILL_REAL_PLATFORM AND NOT QUILL_TSAN)
  find_package(SDL2 REQUIRED)
  find_package(PNG REQUIRED)
  set(_sprite_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _sprite_layers platform_window_test platform_graphics_test)
  add_executable(test_sprite_draw_gl ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Draw_GL.cpp)
  target_include_directories(test_sprite_draw_gl PRIVATE ${PROJECT_SOURCE_DIR}/tests
                             ${PROJECT_SOURCE_DIR}/tests/Platform)
  target_link_libraries(test_sprite_draw_gl PRIVATE GTest::gtest quill platform_window_real
                        platform_graphics_real ${_sprite_layers} SDL2::SDL2 assetwriter PNG::PNG)
  gtest_discover_tests(test_sprite_draw_gl DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS sub5 ENVIRONMENT "QUILL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}" RUN_SERIAL TRUE
    TEST_PREFIX "test_sprite_draw_gl.")
endif()
