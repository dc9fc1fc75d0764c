# arxbridge: the panel extension library, "arxbridge.so" beside quillrun (no
# "lib" prefix: the engine loads it by the name the extension chunk gives).
# It exports its twelve GArx_* entry points only.
add_library(arxbridge SHARED
  ${CMAKE_CURRENT_LIST_DIR}/src/GArx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/GArx_Text.cpp
)
target_include_directories(arxbridge PRIVATE ${CMAKE_CURRENT_LIST_DIR}/src)
target_link_libraries(arxbridge PRIVATE ${CMAKE_DL_LIBS})
target_link_options(arxbridge PRIVATE -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/src/arxbridge.map)
set_target_properties(arxbridge PROPERTIES
  PREFIX ""
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/src/arxbridge.map)
