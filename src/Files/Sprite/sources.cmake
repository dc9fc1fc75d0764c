list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Sprite_Class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sprite_Edit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sprite_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sprite_Draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sprite_Http.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sprite_Vector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sprite_VectorDraw.cpp
)
