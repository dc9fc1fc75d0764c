quill_add_test(test_graphics_matrix LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Matrix.cpp)
quill_add_test(test_graphics_cache LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_RenderStateCache.cpp)
quill_add_test(test_graphics_device LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Device.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Window.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/../../Platform/Graphics/tests.cmake)
quill_add_test(test_graphics_batch LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_VertexBatch.cpp)
quill_add_test(test_graphics_primitive LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Primitive.cpp)
quill_add_test(test_graphics_colour LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Colour.cpp)
quill_add_test(test_graphics_bitmap32 LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Bitmap32.cpp)
# Text layout, measuring and drawing with the default font on the recording
# device; the transformed and colour forms against text_draw_model.py.
quill_add_test(test_graphics_text LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Text.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Text_Draw.cpp)
quill_add_test(test_graphics_text_boot LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Text_Boot.cpp
  LIBS assetwriter)
if(TARGET test_graphics_text_boot)
  target_include_directories(test_graphics_text_boot PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
quill_add_test(test_graphics_texture LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Texture.cpp
  LIBS assetwriter)
# The built-in pack as PIL reads it (its DXT5 decoder is the oracle).
add_test(NAME test_graphics_texture_pack
  COMMAND ${QUILL_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_texture_pack.py
          ${CMAKE_BINARY_DIR}/generated/builtin_textures.bin ${CMAKE_BINARY_DIR}/generated/builtin_glyph_boxes.txt)
set_tests_properties(test_graphics_texture_pack PROPERTIES LABELS sub4)
find_package(PNG REQUIRED)
quill_add_test(test_graphics_texture_boot LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Texture_Boot.cpp
  LIBS assetwriter PNG::PNG)
if(TARGET test_graphics_texture_boot)
  target_include_directories(test_graphics_texture_boot PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

# Texture pages drawn on the real gl back end under a private Xvfb.
quill_add_gl_test(test_graphics_texture_gl LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Texture_GL.cpp
  LIBS assetwriter PNG::PNG)
quill_add_test(test_graphics_window_services LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_WindowServices.cpp)
quill_add_test(test_graphics_room LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Room.cpp
  LIBS assetwriter)
if(TARGET test_graphics_room)
  target_include_directories(test_graphics_room PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

# On the real gl back end under a private framebuffer Xvfb, in this process
# and by the data-file program: a written room drawn by the renderer
# (room_gl), and the frame under odd windows and odd data (room_frame_gl).
foreach(_room IN ITEMS Room RoomFrame)
  string(TOLOWER "${_room}" _name)
  if(_name STREQUAL "roomframe")
    set(_name room_frame)
  endif()
  quill_add_gl_test(test_graphics_${_name}_gl LABEL sub4
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_${_room}_GL.cpp
    LIBS assetwriter PNG::PNG)
  if(TARGET test_graphics_${_name}_gl)
    target_compile_definitions(test_graphics_${_name}_gl PRIVATE QUILLRUN_DATA="$<TARGET_FILE:quillrun-data>")
    add_dependencies(test_graphics_${_name}_gl quillrun-data)
  endif()
endforeach()

quill_add_test(test_graphics_window_services_boot LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_WindowServices_Boot.cpp
  LIBS assetwriter)
if(TARGET test_graphics_window_services_boot)
  target_include_directories(test_graphics_window_services_boot PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

# Window services on the real window layer under a private Xvfb: read back by
# xwininfo and xprop, clicked by xdotool.
quill_add_gl_test(test_graphics_window_services_x11 LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_WindowServices_X11.cpp
  LIBS assetwriter)

# Text drawn on the real gl back end under a private Xvfb, against
# text_gl_oracle.py's frames.
quill_add_gl_test(test_graphics_text_gl LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Text_GL.cpp
  LIBS PNG::PNG)
if(TARGET test_graphics_text_gl)
  # Where the build put the texture pack and its glyph boxes.
  target_compile_definitions(test_graphics_text_gl PRIVATE QUILL_GENERATED_DIR="${CMAKE_BINARY_DIR}/generated")
endif()

# The legacy 3D builder, its shapes (against shape3d_model.py) and the light
# operations on the recording device.
quill_add_test(test_graphics_3d LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_3D.cpp)
if(TARGET test_graphics_3d)
  target_include_directories(test_graphics_3d PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
# Lit 3D on the real gl back end under a private Xvfb, against
# lit3d_raster_model.py.
quill_add_gl_test(test_graphics_3d_gl LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_3D_GL.cpp
  LIBS PNG::PNG)
