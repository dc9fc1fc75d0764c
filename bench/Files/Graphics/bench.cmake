# Needs the real window and graphics layers (and links the test back ends of
# the others), so only in builds with the real back ends.
if(QUILL_REAL_PLATFORM)
  find_package(SDL2 REQUIRED)
  find_package(OpenGL REQUIRED)
  set(_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _layers platform_window_test platform_graphics_test)
  add_executable(bench_graphics ${CMAKE_CURRENT_LIST_DIR}/bench_Graphics.cpp)
  target_link_libraries(bench_graphics PRIVATE quill platform_window_real platform_graphics_real ${_layers}
                        SDL2::SDL2 OpenGL::GL benchmark::benchmark)
  add_dependencies(bench bench_graphics)
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS bench_graphics)
endif()
