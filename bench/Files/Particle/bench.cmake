# Particles updated per second by the module beside a plain loop doing the
# same arithmetic over an array of structs.
quill_add_bench(bench_particle_update SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Particle_Update.cpp LIBS quill)

# Particles drawn per second on the gl back end beside the same quads from one
# raw OpenGL buffer.
if(QUILL_REAL_PLATFORM)
  find_package(SDL2 REQUIRED)
  find_package(OpenGL REQUIRED)
  set(_particle_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _particle_layers platform_window_test platform_graphics_test)
  add_executable(bench_particle_draw_gl ${CMAKE_CURRENT_LIST_DIR}/bench_Particle_Draw_GL.cpp)
  target_link_libraries(bench_particle_draw_gl PRIVATE quill platform_window_real platform_graphics_real
                        ${_particle_layers} SDL2::SDL2 OpenGL::GL benchmark::benchmark)
  add_dependencies(bench bench_particle_draw_gl)
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS bench_particle_draw_gl)
endif()
