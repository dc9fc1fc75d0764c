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

# The batcher's append path on the recording device, beside memcpy.
quill_add_bench(bench_batch_append SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_VertexBatch_Append.cpp LIBS quill)

# Sprites through the batcher on the gl back end beside raw OpenGL.
if(QUILL_REAL_PLATFORM)
  add_executable(bench_batch_gl ${CMAKE_CURRENT_LIST_DIR}/bench_VertexBatch_GL.cpp)
  target_link_libraries(bench_batch_gl PRIVATE quill platform_window_real platform_graphics_real ${_layers}
                        SDL2::SDL2 OpenGL::GL benchmark::benchmark)
  add_dependencies(bench bench_batch_gl)
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS bench_batch_gl)
endif()

# Sprites drawn with GR_TPE_DrawExt through the batcher beside raw OpenGL.
if(QUILL_REAL_PLATFORM)
  add_executable(bench_texture_gl ${CMAKE_CURRENT_LIST_DIR}/bench_Texture_GL.cpp)
  target_link_libraries(bench_texture_gl PRIVATE quill platform_window_real platform_graphics_real ${_layers}
                        SDL2::SDL2 OpenGL::GL benchmark::benchmark)
  add_dependencies(bench bench_texture_gl)
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS bench_texture_gl)
endif()

# Text drawn through the text module with the default and a cached run-time
# font beside the same quads through GR_AllocVerts, on the recording device.
quill_add_bench(bench_graphics_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Graphics_Text.cpp LIBS quill)

# The room renderer's depth merge on the recording device beside a plain walk
# of the same sorted lists.
quill_add_bench(bench_room_merge SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Room_Merge.cpp LIBS quill assetwriter)

# Frames per second of a room of default-drawn instances and tiles on the gl
# back end, beside the same quads from one raw OpenGL draw.
if(QUILL_REAL_PLATFORM)
  find_package(PNG REQUIRED)
  add_executable(bench_room_gl ${CMAKE_CURRENT_LIST_DIR}/bench_Room_GL.cpp)
  target_include_directories(bench_room_gl PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(bench_room_gl PRIVATE quill platform_window_real platform_graphics_real ${_layers}
                        SDL2::SDL2 OpenGL::GL assetwriter PNG::PNG benchmark::benchmark)
  add_dependencies(bench bench_room_gl)
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS bench_room_gl)
endif()

# The device shader's lighting path: 2D sprites with lighting off and lit
# ellipsoids through the 3D builder, each beside raw OpenGL.
if(QUILL_REAL_PLATFORM)
  add_executable(bench_graphics_3d_gl ${CMAKE_CURRENT_LIST_DIR}/bench_Graphics_3D_GL.cpp)
  target_link_libraries(bench_graphics_3d_gl PRIVATE quill platform_window_real platform_graphics_real ${_layers}
                        SDL2::SDL2 OpenGL::GL benchmark::benchmark)
  add_dependencies(bench bench_graphics_3d_gl)
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS bench_graphics_3d_gl)
endif()
