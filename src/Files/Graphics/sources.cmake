list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_Room.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_RoomViews.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_DisplayM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_DisplayM_Window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_Window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_Matrix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderStateCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_VertexBatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_Colour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_Primitive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_Bitmap32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_Texture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_Text.cpp
)
# The legacy 3D builder and shapes, lights, matrices and the frustum.
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_3D.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_3D_Light.cpp
)

# The built-in texture pack is drawn by a script at build time (under a
# second) and linked in as a byte array; the .bin beside it is for tests.
set(QUILL_PYTHON /usr/bin/python3 CACHE FILEPATH "python3 with numpy and PIL, for the build's generators")
set(QUILL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${QUILL_GENERATED_DIR}/BuiltinTexturePack.cpp ${QUILL_GENERATED_DIR}/builtin_textures.bin
         ${QUILL_GENERATED_DIR}/builtin_glyph_boxes.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILL_GENERATED_DIR}
  COMMAND ${QUILL_PYTHON} ${PROJECT_SOURCE_DIR}/tools/make_texture_pack.py
          --pack ${QUILL_GENERATED_DIR}/builtin_textures.bin --cpp ${QUILL_GENERATED_DIR}/BuiltinTexturePack.cpp
          --boxes ${QUILL_GENERATED_DIR}/builtin_glyph_boxes.txt
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_texture_pack.py
  COMMENT "Drawing the built-in texture pack"
  VERBATIM)
list(APPEND QUILL_SOURCES ${QUILL_GENERATED_DIR}/BuiltinTexturePack.cpp)
