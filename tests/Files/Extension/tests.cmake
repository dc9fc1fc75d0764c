# The libraries the extension tests load: testext.so (the signature entries
# that make_signatures.py writes, and testext.c) and lightbridge.so, a
# stand-in for the lighting-device library. They are plain C without the
# sanitizers, so Python's ctypes can load them too, and they are built into a
# folder of their own: the test programs' folder is one a library may be
# loaded from. testext links with the SysV hash table only, so that
# decorate_symbols.py can give its "_both@12" entry the decorated name.
set(EXT_LIB_DIR ${CMAKE_CURRENT_BINARY_DIR}/extension_libs)
set(EXT_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/testext_signatures.c
  COMMAND python3 ${EXT_TEST_DIR}/make_signatures.py ${CMAKE_CURRENT_BINARY_DIR}/testext_signatures.c
  DEPENDS ${EXT_TEST_DIR}/make_signatures.py)
add_library(testext SHARED ${EXT_TEST_DIR}/testext.c ${CMAKE_CURRENT_BINARY_DIR}/testext_signatures.c)
add_library(lightbridge_standin SHARED ${EXT_TEST_DIR}/lightbridge.c)
foreach(lib testext lightbridge_standin)
  set_target_properties(${lib} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${EXT_LIB_DIR}
    C_VISIBILITY_PRESET hidden COMPILE_OPTIONS "-Wall;-Wextra" LINK_OPTIONS "")
endforeach()
set_target_properties(lightbridge_standin PROPERTIES OUTPUT_NAME lightbridge)
target_include_directories(testext PRIVATE ${EXT_TEST_DIR})
target_link_options(testext PRIVATE -Wl,--hash-style=sysv)
add_custom_command(TARGET testext POST_BUILD
  COMMAND python3 ${EXT_TEST_DIR}/decorate_symbols.py $<TARGET_FILE:testext> _both_12=_both@12)

# extension_test(<name> <source> [LIBS ...]): a sub6 program that knows where
# the libraries are.
function(extension_test name source)
  quill_add_test(${name} LABEL sub6 SOURCES ${EXT_TEST_DIR}/${source} LIBS assetwriter ${ARGN})
  if(TARGET ${name})
    add_dependencies(${name} testext lightbridge_standin)
    target_compile_definitions(${name} PRIVATE TESTEXT_PATH="$<TARGET_FILE:testext>"
      LIGHTBRIDGE_PATH="$<TARGET_FILE:lightbridge_standin>" EXT_TEST_DIR="${EXT_TEST_DIR}")
  endif()
endfunction()

# The chunk: the game's and a writer's packages read back, the damaged forms
# refused, the fuzz seeds the writer's current output.
extension_test(test_extension_load test_Extension_Load.cpp)
# The shared-library layer through external_*: every signature against
# ctypes, the binding rules, freeing, and where a library may come from.
extension_test(test_extension_dll test_Extension_DLL.cpp)
# Init and final functions and the game's own chunk in a booted game.
extension_test(test_extension_boot test_Extension_Boot.cpp)
# The command line's -ext in a data-file program with compiled code.
if(NOT QUILL_TSAN)
  add_executable(quillrun-ext ${EXT_TEST_DIR}/ext_game_main.cpp)
  target_link_libraries(quillrun-ext PRIVATE quill ${QUILL_TEST_LAYERS})
endif()
extension_test(test_extension_program test_Extension_Program.cpp)
if(TARGET test_extension_program)
  target_compile_definitions(test_extension_program PRIVATE QUILLRUN_EXT="$<TARGET_FILE:quillrun-ext>")
  add_dependencies(test_extension_program quillrun-ext)
endif()
