# INI files (src/Files/Base/IniFile) are tested from here, beside the sandbox they write through.
quill_add_test(test_ini_file LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../Base/test_IniFile.cpp)
quill_add_test(test_io_input LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_IO_Main.cpp
  LIBS assetwriter)
quill_add_test(test_io_record LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_IO_Record.cpp
  LIBS assetwriter)
quill_add_test(test_io_virtual_keys LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_IO_VirtualKeys.cpp
  LIBS assetwriter)
quill_add_test(test_gamepad LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Gamepad.cpp
  LIBS assetwriter)
include(${CMAKE_CURRENT_LIST_DIR}/../../Platform/Input/tests.cmake)
quill_add_test(test_fopen LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_FOpen.cpp)
# Odd files named by -record and -playback, through the demo program's start-up.
quill_add_test(test_io_record_files LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_IO_RecordFiles.cpp
  LIBS assetwriter)
if(TARGET test_io_record_files)
  target_compile_definitions(test_io_record_files PRIVATE QUILLRUN_DEMO="$<TARGET_FILE:quillrun-demo>")
  add_dependencies(test_io_record_files quillrun-demo)
endif()
# Virtual keys of a scaled window on the real window and gl back ends under a
# private Xvfb, pressed by xdotool.
quill_add_gl_test(test_io_virtual_keys_x11 LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_IO_VirtualKeys_X11.cpp
  LIBS assetwriter PNG::PNG)
# The highscore table against a struct model of its file, and through the
# program's start-up and shutdown.
quill_add_test(test_run_score LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Run_Score.cpp
  LIBS assetwriter)
