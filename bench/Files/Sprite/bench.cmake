# CSprite::Draw's CPU cost on the recording device beside GR_TPE_DrawExt, and
# precise tests of turned, scaled sprites beside a loop over their mask bytes.
quill_add_bench(bench_sprite_draw SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Sprite_Draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_Sprite_Collision.cpp LIBS quill)

# On the gl back end: moving page sprites through CSprite::DrawSimple and
# CSprite::Draw beside the same quads from raw OpenGL (bench_sprite_draw_gl);
# duplicates of a 64 x 64 page sprite beside raw glReadPixels of the same
# rectangle (bench_sprite_edit_gl).
if(QUILL_REAL_PLATFORM)
  find_package(SDL2 REQUIRED)
  find_package(OpenGL REQUIRED)
  set(_sprite_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _sprite_layers platform_window_test platform_graphics_test)
  foreach(_program IN ITEMS Draw Edit)
    string(TOLOWER bench_sprite_${_program}_gl _target)
    add_executable(${_target} ${CMAKE_CURRENT_LIST_DIR}/bench_Sprite_${_program}_GL.cpp)
    target_link_libraries(${_target} PRIVATE quill platform_window_real platform_graphics_real
                          ${_sprite_layers} SDL2::SDL2 OpenGL::GL benchmark::benchmark)
    add_dependencies(bench ${_target})
    set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS ${_target})
  endforeach()
endif()

# Vector sprite frames of 1,000 pieces through CSprite::DrawVector beside the
# same triangles through GR_AllocVerts: CPU on the recording device
# (bench_sprite_vector), wall time on the gl back end under llvmpipe
# (bench_sprite_vector_gl).
quill_add_bench(bench_sprite_vector SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Sprite_Vector.cpp LIBS quill)
if(QUILL_REAL_PLATFORM)
  add_executable(bench_sprite_vector_gl ${CMAKE_CURRENT_LIST_DIR}/bench_Sprite_Vector.cpp)
  target_compile_definitions(bench_sprite_vector_gl PRIVATE VECTOR_GL)
  target_link_libraries(bench_sprite_vector_gl PRIVATE quill platform_window_real platform_graphics_real
                        ${_sprite_layers} SDL2::SDL2 benchmark::benchmark)
  add_dependencies(bench bench_sprite_vector_gl)
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS bench_sprite_vector_gl)
endif()
