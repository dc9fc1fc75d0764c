quill_add_bench(bench_function_math SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Function_Math.cpp LIBS quill)
quill_add_bench(bench_json_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_json_decode.cpp LIBS quill assetwriter)
# draw_sprite and draw_sprite_ext called by id through the function table
# beside CSprite::DrawSimple and the direct entry DrawSpriteExt.
quill_add_bench(bench_function_graphics_sprite SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Function_Graphics_Sprite.cpp
  LIBS quill assetwriter)
quill_add_bench(bench_function_resource SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Function_Resource.cpp
  LIBS quill assetwriter)
# keyboard_check by index beside Interaction_KeyboardCheck and a plain array read.
quill_add_bench(bench_function_interaction SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Function_Interaction.cpp
  LIBS quill assetwriter)
