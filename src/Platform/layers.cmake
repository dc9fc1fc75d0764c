# Each platform layer is a folder with one interface header and one subfolder
# per back end. The engine calls the interface; the program links the real back
# end and the tests link the test one, so unit tests need no display, sound
# card or network.
#
# quill_platform_layer(<Name> REAL <dir> [REAL_LIBS <libs>])
# expects Platform/<Name>/<dir>/layer.cmake and Platform/<Name>/test/layer.cmake,
# each setting LAYER_SOURCES.
set(QUILL_REAL_LAYERS)
set(QUILL_TEST_LAYERS)
function(quill_platform_layer name)
  cmake_parse_arguments(L "" "REAL" "REAL_LIBS" ${ARGN})
  string(TOLOWER ${name} lname)
  set(base ${CMAKE_CURRENT_SOURCE_DIR}/Platform/${name})

  set(LAYER_SOURCES)
  include(${base}/test/layer.cmake)
  add_library(platform_${lname}_test STATIC ${LAYER_SOURCES})
  target_include_directories(platform_${lname}_test PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  set(QUILL_TEST_LAYERS ${QUILL_TEST_LAYERS} platform_${lname}_test PARENT_SCOPE)

  if(QUILL_REAL_PLATFORM)
    set(LAYER_SOURCES)
    include(${base}/${L_REAL}/layer.cmake)
    add_library(platform_${lname}_real STATIC ${LAYER_SOURCES})
    target_include_directories(platform_${lname}_real PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(platform_${lname}_real PRIVATE ${L_REAL_LIBS})
    set(QUILL_REAL_LAYERS ${QUILL_REAL_LAYERS} platform_${lname}_real PARENT_SCOPE)
  else()
    set(QUILL_REAL_LAYERS ${QUILL_REAL_LAYERS} platform_${lname}_test PARENT_SCOPE)
  endif()
endfunction()

# quill_platform_kit(<Name>) is a layer of pure computation, with no machine
# behind it: one library, platform_<name>, from Platform/<Name>/layer.cmake
# (LAYER_SOURCES, and LAYER_LIBS it links), linked by the program and the
# tests alike.
function(quill_platform_kit name)
  string(TOLOWER ${name} lname)
  set(base ${CMAKE_CURRENT_SOURCE_DIR}/Platform/${name})
  set(LAYER_SOURCES)
  set(LAYER_LIBS)
  include(${base}/layer.cmake)
  add_library(platform_${lname} STATIC ${LAYER_SOURCES})
  target_include_directories(platform_${lname} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(platform_${lname} PUBLIC ${LAYER_LIBS})
  set(QUILL_TEST_LAYERS ${QUILL_TEST_LAYERS} platform_${lname} PARENT_SCOPE)
  set(QUILL_REAL_LAYERS ${QUILL_REAL_LAYERS} platform_${lname} PARENT_SCOPE)
endfunction()

if(QUILL_REAL_PLATFORM)
  find_package(SDL2 REQUIRED)
  find_package(OpenGL REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
endif()

quill_platform_layer(Window   REAL sdl   REAL_LIBS SDL2::SDL2)
quill_platform_layer(Input    REAL sdl   REAL_LIBS SDL2::SDL2)
# The gl back end's HLSL translator is a library of its own (built with the
# test platform too, for its tests and fuzz target).
include(${CMAKE_CURRENT_LIST_DIR}/Graphics/gl/hlsl/hlsl.cmake)
quill_platform_layer(Graphics REAL gl    REAL_LIBS SDL2::SDL2 OpenGL::GL platform_graphics_hlsl)
quill_platform_layer(Sockets  REAL posix)
quill_platform_layer(Http     REAL curl  REAL_LIBS PkgConfig::CURL)
quill_platform_layer(Music    REAL audio REAL_LIBS PkgConfig::VORBISIDEC)
# Audio: OpenAL Soft with freealut; the AL headers only in the openal back end.
if(QUILL_REAL_PLATFORM)
  pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal freealut)
endif()
quill_platform_layer(Audio    REAL openal REAL_LIBS PkgConfig::OPENAL)
quill_platform_layer(System   REAL posix)
quill_platform_layer(Store    REAL dl    REAL_LIBS ${CMAKE_DL_LIBS})
include(${CMAKE_CURRENT_LIST_DIR}/Store/local/service.cmake)
quill_platform_kit(Skeleton)
