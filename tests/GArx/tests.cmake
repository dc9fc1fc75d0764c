# The panel bridge: arxbridge against a fake of the panel SDK.
#
# fakearxlog is linked by the test programs and by the fake alike, so the
# fake's calls, answers and load counts live on while the fake itself is
# loaded and unloaded. The fake is built whole and once without each of its
# nine entry points; the tests copy a build beside a copy of the bridge under
# the SDK's file name.
add_library(fakearxlog SHARED ${CMAKE_CURRENT_LIST_DIR}/FakeArxLog.cpp)
target_include_directories(fakearxlog PUBLIC ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
set(fake_arx_dir ${CMAKE_CURRENT_BINARY_DIR}/fakearx)
set(fake_arx_sdks)
foreach(omit RANGE 0 9)
  if(omit EQUAL 0)
    set(fake fakearx_sdk)
  else()
    set(fake fakearx_sdk_omit${omit})
  endif()
  add_library(${fake} MODULE ${CMAKE_CURRENT_LIST_DIR}/FakeArxSdk.cpp)
  target_compile_definitions(${fake} PRIVATE FAKE_ARX_OMIT=${omit})
  target_link_libraries(${fake} PRIVATE fakearxlog)
  set_target_properties(${fake} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${fake_arx_dir})
  list(APPEND fake_arx_sdks ${fake})
endforeach()

add_executable(garx_probe ${CMAKE_CURRENT_LIST_DIR}/garx_probe.cpp)
target_include_directories(garx_probe PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(garx_probe PRIVATE ${CMAKE_DL_LIBS})

# What a bridge test program needs beside it at run time.
set(GARX_TEST_DEFINITIONS
  ARXBRIDGE_SO="$<TARGET_FILE:arxbridge>" FAKE_ARX_DIR="${fake_arx_dir}"
  GARX_PROBE="$<TARGET_FILE:garx_probe>" QUILLRUN_EXE="$<TARGET_FILE:quillrun>")

# The library's own tests load copies of it with dlopen; test_GArx_Engine.cpp
# boots the program's start-up over the game's extension chunk and reaches the
# bridge through the engine's extension calls. The extension tests' support
# header it shares names their libraries, which these tests do not load.
quill_add_test(test_garx LABEL sub11
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_GArx.cpp ${CMAKE_CURRENT_LIST_DIR}/test_GArx_Text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_GArx_Engine.cpp
  LIBS fakearxlog assetwriter)
if(TARGET test_garx)
  target_compile_definitions(test_garx PRIVATE ${GARX_TEST_DEFINITIONS}
    TESTEXT_PATH="$<TARGET_FILE:testext>" LIGHTBRIDGE_PATH="$<TARGET_FILE:lightbridge_standin>")
  add_dependencies(test_garx arxbridge garx_probe ${fake_arx_sdks})
endif()
