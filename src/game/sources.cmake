# The game: its compiled code, one folder per area (setup 12, menus 13, player_and_modes 14, enemies 15,
# bosses 16, stages_1_20 17, stages_21_30 18), each listing its files in its own sources.cmake, and its asset
# block, generated from the manifests under assets/ at build time:
#   names (assets/generate.py names): game/NebulaAssets.h, the asset indices as constants for the code;
#   media (assets/generate.py media): the art pages, the font glyphs, the effects and the music, redone only
#     when a manifest of sprites, fonts or sounds, or the script, changes;
#   link (generate.py link): the whole description and the name/function table, from all manifests and the
#     game's sources (a function they define is built; an event whose function is not is left out);
#   data.win (quill-assetwriter), linked into nebula through nebula_block.c, and copied with the music
#     beside the programs.
set(NEBULA_DIR ${CMAKE_CURRENT_LIST_DIR})
set(NEBULA_GEN ${CMAKE_CURRENT_BINARY_DIR}/game)
set(NEBULA_CODE ${NEBULA_DIR}/NebulaCode.cpp)
foreach(area setup menus player_and_modes enemies bosses stages_1_20 stages_21_30)
  include(${NEBULA_DIR}/${area}/sources.cmake)
endforeach()
list(APPEND NEBULA_SOURCES ${NEBULA_CODE})
# The game's tests repeat the generation over the same sources.
set_property(GLOBAL PROPERTY NEBULA_CODE ${NEBULA_CODE})

find_program(NEBULA_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)  # the system's, where PIL is
if(NOT NEBULA_PYTHON)
  find_program(NEBULA_PYTHON NAMES python3 REQUIRED)
endif()
set(NEBULA_SCRIPT ${NEBULA_DIR}/assets/generate.py)
set(NEBULA_MANIFESTS game sprites fonts sounds paths scripts objects rooms)
list(TRANSFORM NEBULA_MANIFESTS PREPEND ${NEBULA_DIR}/assets/)
list(TRANSFORM NEBULA_MANIFESTS APPEND .txt)

# The asset indices, rewritten only when their text changes (the stamp records the run).
set(NEBULA_INCLUDE_DIRS ${NEBULA_GEN}/include)
add_custom_command(OUTPUT ${NEBULA_GEN}/names.stamp
  BYPRODUCTS ${NEBULA_GEN}/include/game/NebulaAssets.h
  COMMAND ${NEBULA_PYTHON} ${NEBULA_SCRIPT} names ${NEBULA_DIR}/assets ${NEBULA_GEN}/include/game/NebulaAssets.h
  COMMAND ${CMAKE_COMMAND} -E touch ${NEBULA_GEN}/names.stamp
  DEPENDS ${NEBULA_SCRIPT} ${NEBULA_MANIFESTS}
  COMMENT "Writing Nebula Raid's asset indices" VERBATIM)
list(APPEND NEBULA_SOURCES ${NEBULA_GEN}/names.stamp)
set(NEBULA_MUSIC menu credits level_mode_1 level_mode_2 level_mode_3 level_mode_boss endless_mode wave_mode
  hardcore_mode hardcore_mode_boss)
list(TRANSFORM NEBULA_MUSIC PREPEND snd_music_)
list(TRANSFORM NEBULA_MUSIC APPEND .ogg OUTPUT_VARIABLE NEBULA_MUSIC_FILES)
set(NEBULA_MUSIC_OUT ${NEBULA_MUSIC_FILES})
list(TRANSFORM NEBULA_MUSIC_OUT PREPEND ${NEBULA_GEN}/media/music/)

add_custom_command(OUTPUT ${NEBULA_GEN}/media/media.txt ${NEBULA_MUSIC_OUT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${NEBULA_GEN}/media
  COMMAND ${NEBULA_PYTHON} ${NEBULA_SCRIPT} media ${NEBULA_DIR}/assets ${NEBULA_GEN}/media
  DEPENDS ${NEBULA_SCRIPT} ${NEBULA_DIR}/assets/sprites.txt ${NEBULA_DIR}/assets/fonts.txt
          ${NEBULA_DIR}/assets/sounds.txt
  COMMENT "Drawing Nebula Raid's art and making its sounds" VERBATIM)
add_custom_command(OUTPUT ${NEBULA_GEN}/media/nebula.txt ${NEBULA_GEN}/nebula_functions.cpp
                          ${NEBULA_GEN}/not_built.txt
  COMMAND ${NEBULA_PYTHON} ${NEBULA_SCRIPT} link ${NEBULA_DIR}/assets ${NEBULA_GEN}/media/media.txt
          ${NEBULA_GEN}/media ${NEBULA_CODE}
  COMMAND ${CMAKE_COMMAND} -E rename ${NEBULA_GEN}/media/nebula_functions.cpp ${NEBULA_GEN}/nebula_functions.cpp
  COMMAND ${CMAKE_COMMAND} -E rename ${NEBULA_GEN}/media/not_built.txt ${NEBULA_GEN}/not_built.txt
  DEPENDS ${NEBULA_SCRIPT} ${NEBULA_MANIFESTS} ${NEBULA_GEN}/media/media.txt ${NEBULA_CODE}
  COMMENT "Writing Nebula Raid's block description and name/function table" VERBATIM)
add_custom_command(OUTPUT ${NEBULA_GEN}/data.win
  COMMAND $<TARGET_FILE:quill-assetwriter> ${NEBULA_GEN}/media/nebula.txt ${NEBULA_GEN}/data.win
  DEPENDS quill-assetwriter ${NEBULA_GEN}/media/nebula.txt
  COMMENT "Writing Nebula Raid's asset block" VERBATIM)
add_custom_command(OUTPUT ${NEBULA_GEN}/nebula_block.c
  COMMAND ${NEBULA_PYTHON} ${NEBULA_SCRIPT} embed ${NEBULA_GEN}/data.win ${NEBULA_GEN}/nebula_block.c
  DEPENDS ${NEBULA_SCRIPT} ${NEBULA_GEN}/data.win VERBATIM)
set_source_files_properties(${NEBULA_GEN}/nebula_block.c PROPERTIES OBJECT_DEPENDS ${NEBULA_GEN}/data.win)
list(APPEND NEBULA_SOURCES ${NEBULA_GEN}/nebula_functions.cpp ${NEBULA_GEN}/nebula_block.c)

# data.win and the music beside quillrun and quillrun-data.
set(NEBULA_BESIDE ${NEBULA_MUSIC_FILES} data.win)
list(TRANSFORM NEBULA_BESIDE PREPEND ${CMAKE_CURRENT_BINARY_DIR}/)
add_custom_command(OUTPUT ${NEBULA_BESIDE}
  COMMAND ${CMAKE_COMMAND} -E copy ${NEBULA_GEN}/data.win ${NEBULA_MUSIC_OUT} ${CMAKE_CURRENT_BINARY_DIR}
  DEPENDS ${NEBULA_GEN}/data.win ${NEBULA_MUSIC_OUT} VERBATIM)
add_custom_target(nebula_data ALL DEPENDS ${NEBULA_BESIDE})
