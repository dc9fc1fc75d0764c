# Run-time fonts over arbitrary font files through FreeType. Seeds: DejaVu
# faces cut to two or three glyphs (fontTools' subsetter), one with hinting.
quill_add_fuzz_target(fuzz_font_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_font_file.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/font_corpus REACHES CFontQL::LoadFontFile)
