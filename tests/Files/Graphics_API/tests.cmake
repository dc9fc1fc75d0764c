quill_add_test(test_image_decode LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Image_Decode.cpp)
quill_add_test(test_image_write_png LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Image_WritePNG.cpp)
quill_add_test(test_textures LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Win32/test_TexturesM.cpp)
quill_add_test(test_graphics_surface LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Win32/test_Graphics_Surface.cpp)
quill_add_test(test_graphics_surface_boot LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Win32/test_Graphics_Surface_Boot.cpp
  LIBS assetwriter)
if(TARGET test_graphics_surface_boot)
  target_include_directories(test_graphics_surface_boot PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

# Surfaces on the real gl back end under a private Xvfb.
find_package(PNG REQUIRED)
quill_add_gl_test(test_graphics_surface_gl LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Win32/test_Graphics_Surface_GL.cpp
  LIBS PNG::PNG)

# Vertex formats on the recording device, the byte swap against struct.
quill_add_test(test_vertex_format LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Win32/test_VertexFormat.cpp)

# Shaders on the recording device: lookups, setters, apply, failures and the
# built-ins' messages; the packing against shader_model.py (numpy).
quill_add_test(test_shader LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Win32/test_ShaderM.cpp)
# Shaders through the program's start-up: the built-ins' places, SHDR chunks
# from the writer, damaged chunks, the apply against shader_model.py, the
# manual clear, texel sizes and the fuzz target's SHDR seeds.
quill_add_test(test_shader_boot LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Win32/test_ShaderM_Boot.cpp
  LIBS assetwriter)
if(TARGET test_shader_boot)
  target_include_directories(test_shader_boot PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
# The gl back end's shader seam under a private Xvfb.
quill_add_gl_test(test_shader_gl LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Win32/test_ShaderM_GL.cpp)
