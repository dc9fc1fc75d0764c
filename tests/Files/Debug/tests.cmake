# The dialogs over the program's start-up on the test window back end.
quill_add_test(test_input_query LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_InputQuery.cpp
  LIBS assetwriter)
quill_add_test(test_file_dialog LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_FileDialog.cpp
  LIBS assetwriter)
# The dialogs on the real window back end under a private Xvfb: yad beside a
# game booted through the program's start-up, typed into by xdotool.
quill_add_gl_test(test_input_query_x11 LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_InputQuery_X11.cpp
  LIBS assetwriter)

# The call-tree profiler on the booted engine's fake clock, with Python
# models of its arithmetic, records and dump.
quill_add_test(test_profiler LABEL sub19
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Profiler.cpp
  LIBS assetwriter)
# The frame-timing markers and the debug overlay on the recording device.
quill_add_test(test_debug_overlay LABEL sub19
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_DebugOverlay.cpp
  LIBS assetwriter)
# -profiledump through the demo program, its dump checked by Python.
quill_add_test(test_profiler_program LABEL sub19
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Profiler_Program.cpp
  LIBS assetwriter)
if(TARGET test_profiler_program)
  target_compile_definitions(test_profiler_program PRIVATE QUILLRUN_DEMO="$<TARGET_FILE:quillrun-demo>")
  add_dependencies(test_profiler_program quillrun-demo)
endif()
# The overlay drawn by the data-file program under Xvfb with llvmpipe.
if(QUILL_REAL_PLATFORM AND NOT QUILL_TSAN)
  quill_add_test(test_debug_overlay_gl LABEL platform
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_DebugOverlay_GL.cpp
    LIBS assetwriter)
  if(TARGET test_debug_overlay_gl)
    target_include_directories(test_debug_overlay_gl PRIVATE ${PROJECT_SOURCE_DIR}/tests/Platform)
    target_compile_definitions(test_debug_overlay_gl PRIVATE QUILLRUN_DATA="$<TARGET_FILE:quillrun-data>")
    add_dependencies(test_debug_overlay_gl quillrun-data)
  endif()
endif()

# The remote debugger in a booted byte-code world: the breakpoint table, the
# reply writers, packets, capture, steps driven by the Python client over
# 127.0.0.1, the service thread (also under ThreadSanitizer) and the ping.
quill_add_test(test_debug_network_interface LABEL sub19 TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Debug_NetworkInterface.cpp
  LIBS assetwriter)
# The game-structure reply parsed by the Python client's reader.
quill_add_test(test_debug_game_data LABEL sub19
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Debug_GameData.cpp
  LIBS assetwriter)
# The real programs with the debugger on, driven by the Python client.
if(NOT QUILL_TSAN)
  quill_add_test(test_debug_program LABEL sub19
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Debug_Program.cpp
    LIBS assetwriter)
  if(TARGET test_debug_program)
    target_compile_definitions(test_debug_program PRIVATE QUILLRUN_DATA="$<TARGET_FILE:quillrun-data>"
                               QUILLRUN="$<TARGET_FILE:quillrun>")
    add_dependencies(test_debug_program quillrun-data quillrun)
  endif()
endif()
# The paging read commands: data-structure pages and buffer chunks.
quill_add_test(test_debug_read_commands LABEL sub19
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Debug_ReadCommands.cpp
  LIBS assetwriter)
