# One program per decoder, from the same harness.
foreach(decoder IN ITEMS png jpeg gif)
  list(FIND "png;jpeg;gif" ${decoder} index)
  quill_add_fuzz(fuzz_image_${decoder} SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_image.cpp LIBS quill
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/${decoder}_corpus)
  target_compile_definitions(fuzz_image_${decoder} PRIVATE QUILL_FUZZ_DECODER=${index})
endforeach()
# The texture file readers: DDS and "RAW " blocks.
foreach(kind IN ITEMS dds raw)
  list(FIND "dds;raw" ${kind} index)
  quill_add_fuzz(fuzz_texture_${kind} SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_texture.cpp LIBS quill
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/${kind}_corpus)
  target_compile_definitions(fuzz_texture_${kind} PRIVATE QUILL_FUZZ_TEXTURE=${index})
endforeach()
