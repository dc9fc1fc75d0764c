quill_add_bench(bench_buffer SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_buffer.cpp LIBS quill)

# The vertex writers on the recording device beside appending the same bytes
# to a plain array.
quill_add_bench(bench_vertex_writers SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Buffer_Vertex_Writers.cpp LIBS quill)

# vertex_submit unfrozen and frozen on the gl back end beside raw OpenGL.
if(QUILL_REAL_PLATFORM)
  find_package(SDL2 REQUIRED)
  find_package(OpenGL REQUIRED)
  set(_vlayers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _vlayers platform_window_test platform_graphics_test)
  add_executable(bench_vertex_submit_gl ${CMAKE_CURRENT_LIST_DIR}/bench_Buffer_Vertex_GL.cpp)
  target_link_libraries(bench_vertex_submit_gl PRIVATE quill platform_window_real platform_graphics_real ${_vlayers}
                        SDL2::SDL2 OpenGL::GL benchmark::benchmark)
  add_dependencies(bench bench_vertex_submit_gl)
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS bench_vertex_submit_gl)
endif()
