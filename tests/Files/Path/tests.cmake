quill_add_test(test_path_main LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Path_Main.cpp)
# CPath's cases and the table; smooth curves, lengths, positions and edits
# against the numpy and Python models of path_model.py.
quill_add_test(test_path_class LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Path_Class.cpp)
# The PATH chunk through the program's start-up, an instance on a smooth
# path, damaged chunks and the fuzz target's PATH seeds.
quill_add_test(test_path_boot LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Path_Boot.cpp
  LIBS assetwriter)
# CPath::Draw on the real gl back end under a private Xvfb.
find_package(PNG REQUIRED)
quill_add_gl_test(test_path_draw_gl LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Path_Draw_GL.cpp
  LIBS PNG::PNG)
