# quill_fuzz_each_kind(PREFIX SOURCE DEFINE KINDS <kinds...> ENTRIES <symbols...>)
# One program per kind from the same harness: DEFINE is the kind's index in
# KINDS, its seeds are <kind>_corpus, and each program's reach check asks that
# it gets to that kind's entry in ENTRIES and to none of the others'.
function(quill_fuzz_each_kind prefix source define)
  cmake_parse_arguments(K "" "" "KINDS;ENTRIES" ${ARGN})
  foreach(kind IN LISTS K_KINDS)
    list(FIND K_KINDS ${kind} index)
    list(GET K_ENTRIES ${index} entry)
    set(others ${K_ENTRIES})
    list(REMOVE_ITEM others ${entry})
    quill_add_fuzz_target(${prefix}${kind} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source} LIBS quill
      CORPUS ${CMAKE_CURRENT_LIST_DIR}/${kind}_corpus REACHES ${entry} AVOIDS ${others})
    target_compile_definitions(${prefix}${kind} PRIVATE ${define}=${index})
  endforeach()
endfunction()

# The image decoders (QUILL_FUZZ_DECODER).
quill_fuzz_each_kind(fuzz_image_ fuzz_image.cpp QUILL_FUZZ_DECODER
  KINDS png jpeg gif ENTRIES ReadPNG_Decode JPEG_Decode GIF_Decode)
# The texture file readers: DDS files and "RAW " blocks (QUILL_FUZZ_TEXTURE).
quill_fuzz_each_kind(fuzz_texture_ fuzz_texture.cpp QUILL_FUZZ_TEXTURE
  KINDS dds raw ENTRIES DDS_Parse ParseRaw)
