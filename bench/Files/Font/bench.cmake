# Glyph-sheet misses of a run-time font beside raw FreeType loads and renders
# of the same characters.
quill_add_bench(bench_font_sheet SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_Font_Sheet.cpp LIBS quill)
