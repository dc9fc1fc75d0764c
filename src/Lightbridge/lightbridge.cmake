# lightbridge: the lighting-device extension library, "lightbridge.so" beside
# quillrun (no "lib" prefix: the engine loads it by the name the extension
# chunk gives). This build drives no device: it reports the lighting software
# as not installed and takes every other call harmlessly. It exports its eight
# lightbridge_* entry points only.
add_library(lightbridge SHARED ${CMAKE_CURRENT_LIST_DIR}/src/lightbridge.c)
target_link_options(lightbridge PRIVATE -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/src/lightbridge.map)
set_target_properties(lightbridge PROPERTIES
  PREFIX ""
  C_VISIBILITY_PRESET hidden
  LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/src/lightbridge.map)
