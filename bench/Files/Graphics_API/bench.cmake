# Texture binds through the device textures beside raw glBindTexture, on the
# real back ends only.
if(QUILL_REAL_PLATFORM)
  find_package(SDL2 REQUIRED)
  find_package(OpenGL REQUIRED)
  set(_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _layers platform_window_test platform_graphics_test)
  add_executable(bench_textures_gl ${CMAKE_CURRENT_LIST_DIR}/bench_Textures_GL.cpp)
  target_link_libraries(bench_textures_gl PRIVATE quill platform_window_real platform_graphics_real ${_layers}
                        SDL2::SDL2 OpenGL::GL benchmark::benchmark)
  add_dependencies(bench bench_textures_gl)
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS bench_textures_gl)
endif()

# Surface and back-buffer read-back beside raw glReadPixels of the same
# rectangle, on the real back ends only.
if(QUILL_REAL_PLATFORM)
  add_executable(bench_surface_readback_gl ${CMAKE_CURRENT_LIST_DIR}/bench_Surface_ReadBack_GL.cpp)
  target_link_libraries(bench_surface_readback_gl PRIVATE quill platform_window_real platform_graphics_real
                        ${_layers} SDL2::SDL2 OpenGL::GL benchmark::benchmark)
  add_dependencies(bench bench_surface_readback_gl)
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS bench_surface_readback_gl)
endif()

# shader_set_uniform_f by index beside Shader_SetUniformF and a plain store,
# on the recording device.
quill_add_bench(bench_shader_uniform SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Shader_Uniform.cpp LIBS quill assetwriter)

# Sprites through a pass-through HLSL pair beside the device's own shader and
# raw OpenGL with the translated GLSL, and the time a pair takes to compile,
# on the real back ends only.
if(QUILL_REAL_PLATFORM)
  add_executable(bench_shader_gl ${CMAKE_CURRENT_LIST_DIR}/bench_Shader_GL.cpp)
  target_link_libraries(bench_shader_gl PRIVATE quill platform_window_real platform_graphics_real
                        platform_graphics_hlsl ${_layers} SDL2::SDL2 OpenGL::GL benchmark::benchmark)
  add_dependencies(bench bench_shader_gl)
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS bench_shader_gl)
endif()
