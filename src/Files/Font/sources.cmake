list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Font_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Font_Class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Font_FreeType.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Font_Draw.cpp
)
# FreeType renders the glyphs of run-time fonts.
find_package(Freetype REQUIRED)
list(APPEND QUILL_LIBRARIES Freetype::Freetype)
