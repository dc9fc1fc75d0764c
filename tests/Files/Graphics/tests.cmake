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
quill_add_test(test_graphics_texture LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Texture.cpp
  LIBS assetwriter)
