# CSprite::Draw's CPU cost on the recording device beside GR_TPE_DrawExt, and
# precise tests of turned, scaled sprites beside a loop over their mask bytes.
quill_add_bench(bench_sprite_draw SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Sprite_Draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_Sprite_Collision.cpp LIBS quill)

# Moving page sprites through CSprite::DrawSimple and CSprite::Draw on the gl
# back end beside the same quads from raw OpenGL.
if(QUILL_REAL_PLATFORM)
  find_package(SDL2 REQUIRED)
  find_package(OpenGL REQUIRED)
  set(_sprite_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _sprite_layers platform_window_test platform_graphics_test)
  add_executable(bench_sprite_draw_gl ${CMAKE_CURRENT_LIST_DIR}/bench_Sprite_Draw_GL.cpp)
  target_link_libraries(bench_sprite_draw_gl PRIVATE quill platform_window_real platform_graphics_real
                        ${_sprite_layers} SDL2::SDL2 OpenGL::GL benchmark::benchmark)
  add_dependencies(bench bench_sprite_draw_gl)
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS bench_sprite_draw_gl)
endif()

# Duplicates of a 64 x 64 page sprite on the gl back end beside raw
# glReadPixels of the same rectangle.
if(QUILL_REAL_PLATFORM)
  add_executable(bench_sprite_edit_gl ${CMAKE_CURRENT_LIST_DIR}/bench_Sprite_Edit_GL.cpp)
  target_link_libraries(bench_sprite_edit_gl PRIVATE quill platform_window_real platform_graphics_real
                        ${_sprite_layers} SDL2::SDL2 OpenGL::GL benchmark::benchmark)
  add_dependencies(bench bench_sprite_edit_gl)
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS bench_sprite_edit_gl)
endif()
