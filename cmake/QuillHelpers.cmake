# Helpers shared by the test, benchmark and fuzz folders.
include(GoogleTest)

# Test code itself is compiled without optimisation: the engine it drives keeps
# the build type's flags, and an optimised test file cost about twice the
# compile time for nothing the tests measure. The shared precompiled header is
# built with the same option, or the compiler would refuse it.
set(QUILL_TEST_CODE_OPTIONS -O0)

# Listing a program's tests happens when ctest starts; an instrumented program
# on a busy or small machine can take longer than CMake's 5 s default to start,
# and a listing that times out stops the whole run.
set(QUILL_TEST_DISCOVERY_TIMEOUT 120)

# quill_test_compiler(NAME): with QUILL_TEST_CXX, target NAME's own C++ code is
# compiled by that clang++ (through the compiler cache when there is one) in
# place of the build's compiler; what it links, and the link, stay the
# build's. gcc takes about three times as long as clang over a test file at
# -O0, and the test programs are most of the plain build, whose engine stays
# gcc's.
function(quill_test_compiler name)
  if(NOT QUILL_TEST_CXX)
    return()
  endif()
  set(cache -)
  if(CCACHE_PROGRAM)
    set(cache ${CCACHE_PROGRAM})
  endif()
  set_target_properties(${name} PROPERTIES
    CXX_COMPILER_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/test_cxx.sh;${QUILL_TEST_CXX};${cache}")
endfunction()

# quill_reuse_test_pch(NAME): a test program takes the test-code options and
# compiles against the shared precompiled header when QUILL_TEST_PCH is on
# (tests/CMakeLists.txt).
function(quill_reuse_test_pch name)
  target_compile_options(${name} PRIVATE ${QUILL_TEST_CODE_OPTIONS})
  quill_test_compiler(${name})
  if(QUILL_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM quill_test_pch)
  endif()
endfunction()

# quill_add_test(NAME LABEL <label> SOURCES <files...> [LIBS <libs...>] [TSAN])
# One GoogleTest program; every test in it is a ctest entry carrying LABEL.
# Tests and the programs they start play sound on OpenAL's null driver unless a
# test names another; they never open the machine's sound card.
# TSAN marks a program whose tests also run in the ThreadSanitizer build, which
# builds only those programs.
function(quill_add_test name)
  cmake_parse_arguments(T "TSAN" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "quill_add_test(${name}): LABEL is required")
  endif()
  if(QUILL_TSAN AND NOT T_TSAN)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} quill_test_main)
  quill_reuse_test_pch(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT}
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "QUILL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      ENVIRONMENT_MODIFICATION "ALSOFT_DRIVERS=set:null"
    TEST_PREFIX "${name}.")
endfunction()

# quill_add_gl_test(NAME LABEL <label> SOURCES <files...> [LIBS <libs...>])
# A GoogleTest program on the real window and gl back ends in place of their
# test back ends. It starts its own private Xvfb (tests/Platform/Window/Xvfb.h)
# and has its own main. Its tests take the lock quill_display: one of them at a
# time, beside the other tests rather than alone (run alone, the ~140 drawing
# tests made a serial tail longer than the parallel rest of the suite). The
# programs that start quillrun and the real audio tests still run alone.
# Built only with the real platform layers, and not in the ThreadSanitizer
# build.
function(quill_add_gl_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "quill_add_gl_test(${name}): LABEL is required")
  endif()
  if(NOT QUILL_REAL_PLATFORM OR QUILL_TSAN)
    return()
  endif()
  find_package(SDL2 REQUIRED)
  set(layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM layers platform_window_test platform_graphics_test)
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/Platform)
  target_link_libraries(${name} PRIVATE GTest::gtest quill platform_window_real platform_graphics_real ${layers}
                        SDL2::SDL2 ${T_LIBS})
  quill_reuse_test_pch(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT}
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "QUILL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      RESOURCE_LOCK quill_display
    TEST_PREFIX "${name}.")
endfunction()

# quill_add_bench(NAME SOURCES <files...> [LIBS <libs...>])
# Benchmarks and fuzz targets link the test back ends of the platform layers
# after LIBS, so a program linking quill resolves the layer calls.
function(quill_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  # tests/ for the shared test support (support/MiniWorld.h).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${B_LIBS} ${QUILL_TEST_LAYERS} benchmark::benchmark)
  add_dependencies(bench ${name})
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS ${name})
endfunction()

# quill_add_fuzz(NAME SOURCES <files...> CORPUS <dir> [SECONDS n] [LIBS <libs...>])
# A libFuzzer target, also run as a ctest entry (label fuzz) for a fixed short
# time over its seed corpus and its kept regression cases.
function(quill_add_fuzz name)
  cmake_parse_arguments(F "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS} ${QUILL_TEST_LAYERS})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
      ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DSEEDS=${F_CORPUS}
      -DWORK=${work} -DSECONDS=${F_SECONDS}
      -P ${PROJECT_SOURCE_DIR}/cmake/RunFuzzer.cmake)
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

# quill_unity_engine(TARGET SOURCES_VAR): with QUILL_UNITY, TARGET compiles its
# sources as unity groups (cmake/unity_groups.py picks groups whose files share
# no file-local name; files left out are compiled on their own). The sanitizer
# builds take it: an instrumented engine file spends most of its time on the
# headers it shares with its neighbours. Needs Universal Ctags; without it the
# engine is compiled file by file. The groups are made when CMake configures
# the folder: an edit that gives two grouped files the same local name is
# mended by configuring again.
set(QUILL_UNITY_SKIP "" CACHE STRING "Engine files kept out of the unity groups")
function(quill_unity_engine target sources_var)
  if(NOT QUILL_UNITY)
    return()
  endif()
  find_program(QUILL_CTAGS ctags-universal)
  find_package(Python3 COMPONENTS Interpreter)
  if(NOT QUILL_CTAGS OR NOT Python3_Interpreter_FOUND)
    message(WARNING "QUILL_UNITY needs ctags-universal and python3: the engine is compiled file by file")
    return()
  endif()
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity_sources.txt)
  set(groups_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity_groups.cmake)
  file(WRITE ${list_file} "${${sources_var}}")
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity_groups.py
      ${list_file} ${groups_file} ${QUILL_UNITY_GROUP_SIZE} ${PROJECT_SOURCE_DIR}/src ${QUILL_UNITY_SKIP}
    RESULT_VARIABLE failed OUTPUT_VARIABLE summary OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(WARNING "cmake/unity_groups.py failed: the engine is compiled file by file")
    return()
  endif()
  message(STATUS "${target}: ${summary}")
  include(${groups_file})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()
