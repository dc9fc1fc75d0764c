# The real window and graphics back ends, each program under its own Xvfb;
# only in builds with the real back ends (the sanitizer builds use the test
# ones). They link the real Window and Graphics layers and the test back ends
# of the others.
if(QUILL_REAL_PLATFORM AND NOT QUILL_TSAN)
  find_package(SDL2 REQUIRED)
  set(_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _layers platform_window_test platform_graphics_test)
  foreach(t IN ITEMS graphics_gl window_sdl)
    if(t STREQUAL graphics_gl)
      set(_src ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_GL.cpp ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Program.cpp
               ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Shapes_GL.cpp ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Stream_GL.cpp
               ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_Present_GL.cpp
               ${CMAKE_CURRENT_LIST_DIR}/test_Graphics_BlendCopy_GL.cpp
               ${PROJECT_SOURCE_DIR}/tests/Files/Graphics_API/Win32/test_TexturesM_GL.cpp)
    else()
      set(_src ${CMAKE_CURRENT_LIST_DIR}/../Window/test_Window_SDL.cpp)
    endif()
    add_executable(test_${t} ${_src})
    target_include_directories(test_${t} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/Platform)
    target_link_libraries(test_${t} PRIVATE GTest::gtest quill platform_window_real platform_graphics_real
                          ${_layers} SDL2::SDL2)
    if(t STREQUAL graphics_gl)
      find_package(OpenGL REQUIRED)
      find_package(PNG REQUIRED)
      target_link_libraries(test_${t} PRIVATE assetwriter OpenGL::GL PNG::PNG)
      target_compile_definitions(test_${t} PRIVATE QUILLRUN_DATA="$<TARGET_FILE:quillrun-data>")
      add_dependencies(test_${t} quillrun-data)
    endif()
    gtest_discover_tests(test_${t} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT} DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT}
      PROPERTIES LABELS sub4 ENVIRONMENT "QUILL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
        RESOURCE_LOCK quill_display
      TEST_PREFIX "test_${t}.")
  endforeach()
endif()

# The gl back end's stream where the driver offers no buffer storage (maps
# for each lock instead of once): the streaming and drawing tests again with
# Mesa told to offer GL 3.3 without ARB_buffer_storage.
if(TARGET test_graphics_gl)
  add_test(NAME test_graphics_gl.WithoutBufferStorage
           COMMAND test_graphics_gl --gtest_filter=StreamGLTest.*:ShapesGLTest.*:GLTest.*)
  set_tests_properties(test_graphics_gl.WithoutBufferStorage PROPERTIES LABELS sub4 RESOURCE_LOCK quill_display
    ENVIRONMENT "QUILL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};MESA_GL_VERSION_OVERRIDE=3.3;MESA_EXTENSION_OVERRIDE=-GL_ARB_buffer_storage")
endif()

# The gl back end's HLSL translator on its own: no display needed.
quill_add_test(test_hlsl_translate LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_HlslTranslate.cpp LIBS platform_graphics_hlsl)

# Shaders on the gl back end: HLSL pairs drawn through the engine under a
# private Xvfb, against the device's own shader and shader_uniform_model.py.
find_package(PNG)
quill_add_gl_test(test_shaders_gl LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Shaders_GL.cpp LIBS PNG::PNG)

# The data-file program on a written block with a SHDR pair and a room whose
# object draws with shader_set: the screen Xvfb keeps in its -fbdir file
# against the same block read back in this process.
quill_add_gl_test(test_shaders_program_gl LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Shaders_Program_GL.cpp LIBS assetwriter PNG::PNG)
if(TARGET test_shaders_program_gl)
  target_compile_definitions(test_shaders_program_gl PRIVATE QUILLRUN_DATA="$<TARGET_FILE:quillrun-data>")
  add_dependencies(test_shaders_program_gl quillrun-data)
endif()
