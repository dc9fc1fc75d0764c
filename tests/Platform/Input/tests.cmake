# The sdl back end of the Input layer over SDL's virtual game controller; no
# display is needed. Only in builds with the real back ends.
if(QUILL_REAL_PLATFORM AND NOT QUILL_TSAN)
  find_package(SDL2 REQUIRED)
  set(_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _layers platform_input_test)
  add_executable(test_input_sdl ${CMAKE_CURRENT_LIST_DIR}/test_Input_SDL.cpp)
  target_include_directories(test_input_sdl PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_input_sdl PRIVATE GTest::gtest_main quill platform_input_real ${_layers} SDL2::SDL2)
  gtest_discover_tests(test_input_sdl DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT} DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT}
    PROPERTIES LABELS platform ENVIRONMENT "SDL_VIDEODRIVER=dummy" RUN_SERIAL TRUE
    TEST_PREFIX "test_input_sdl.")
endif()
