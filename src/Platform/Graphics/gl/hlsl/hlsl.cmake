# The gl back end's HLSL translator, a library of its own so that glslang's and
# SPIRV-Cross's headers and libraries stay inside it: the gl back end links it,
# and so do its own tests and its fuzz target, which need no display (it is
# built with the test platform too).
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUILL_SPVC REQUIRED IMPORTED_TARGET spirv-cross-c-shared)
find_path(QUILL_GLSLANG_INCLUDE glslang/Public/ShaderLang.h REQUIRED)
set(_quill_hlsl_libs)
foreach(_lib SPIRV glslang-default-resource-limits glslang MachineIndependent OSDependent HLSL OGLCompiler
             GenericCodeGen SPIRV-Tools-opt SPIRV-Tools)
  find_library(QUILL_LIB_${_lib} NAMES ${_lib} REQUIRED)
  list(APPEND _quill_hlsl_libs ${QUILL_LIB_${_lib}})
endforeach()
find_package(Threads REQUIRED)

add_library(platform_graphics_hlsl STATIC ${CMAKE_CURRENT_LIST_DIR}/HlslTranslate.cpp)
target_include_directories(platform_graphics_hlsl PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_include_directories(platform_graphics_hlsl SYSTEM PRIVATE ${QUILL_GLSLANG_INCLUDE})
# glslang's libraries are built as its own HLSL build asks (ENABLE_HLSL), and
# without run-time type information, which the undefined-behaviour checks of
# calls on its classes would need.
target_compile_definitions(platform_graphics_hlsl PRIVATE ENABLE_HLSL)
if(QUILL_SANITIZE)
  target_compile_options(platform_graphics_hlsl PRIVATE -fno-sanitize=vptr)
endif()
# In the order they call each other: a program's link takes static
# libraries in this order after the translator.
target_link_libraries(platform_graphics_hlsl PRIVATE ${_quill_hlsl_libs} PkgConfig::QUILL_SPVC Threads::Threads)
