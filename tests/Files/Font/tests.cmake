quill_add_test(test_font_table LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Font_Table.cpp
  LIBS assetwriter)
if(TARGET test_font_table)
  target_include_directories(test_font_table PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
quill_add_test(test_font_runtime LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Font_RunTime.cpp)
if(TARGET test_font_runtime)
  target_include_directories(test_font_runtime PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
find_package(PNG REQUIRED)
quill_add_test(test_font_boot LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Font_Boot.cpp
  LIBS assetwriter PNG::PNG)
if(TARGET test_font_boot)
  target_include_directories(test_font_boot PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

# Font quads on the real gl back end under a private Xvfb.
quill_add_gl_test(test_font_draw_gl LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Font_Draw_GL.cpp
  LIBS PNG::PNG)
