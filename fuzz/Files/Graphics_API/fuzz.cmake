# One program per decoder, from the same harness: QUILL_FUZZ_DECODER is the
# decoder's index below, and each program's reach check asks that it gets to
# that decoder's entry and to neither of the others'.
set(quill_image_decoders png jpeg gif)
set(quill_image_entries ReadPNG_Decode JPEG_Decode GIF_Decode)
foreach(decoder IN LISTS quill_image_decoders)
  list(FIND quill_image_decoders ${decoder} index)
  list(GET quill_image_entries ${index} entry)
  set(others ${quill_image_entries})
  list(REMOVE_ITEM others ${entry})
  quill_add_fuzz_target(fuzz_image_${decoder} SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_image.cpp LIBS quill
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/${decoder}_corpus REACHES ${entry} AVOIDS ${others})
  target_compile_definitions(fuzz_image_${decoder} PRIVATE QUILL_FUZZ_DECODER=${index})
endforeach()
# The texture file readers: DDS files and "RAW " blocks (QUILL_FUZZ_TEXTURE is
# the kind's index below).
set(quill_texture_kinds dds raw)
set(quill_texture_entries DDS_Parse ParseRaw)
foreach(kind IN LISTS quill_texture_kinds)
  list(FIND quill_texture_kinds ${kind} index)
  list(GET quill_texture_entries ${index} entry)
  set(others ${quill_texture_entries})
  list(REMOVE_ITEM others ${entry})
  quill_add_fuzz_target(fuzz_texture_${kind} SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_texture.cpp LIBS quill
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/${kind}_corpus REACHES ${entry} AVOIDS ${others})
  target_compile_definitions(fuzz_texture_${kind} PRIVATE QUILL_FUZZ_TEXTURE=${index})
endforeach()
