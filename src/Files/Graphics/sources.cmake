list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_DisplayM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_DisplayM_Window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_Matrix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderStateCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_VertexBatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_Colour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_Primitive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Graphics_Bitmap32.cpp
)
