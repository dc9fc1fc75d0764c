# The reference program builds the tests' scenes with plain Box2D calls.
find_package(box2d REQUIRED)
if(NOT QUILL_TSAN)
  add_executable(physics_reference ${CMAKE_CURRENT_LIST_DIR}/physics_reference.cpp)
  target_link_libraries(physics_reference PRIVATE box2d::box2d)
endif()

foreach(_area IN ITEMS World Contacts Fixtures Bodies Checks Startup Load Reference Joints DebugDraw)
  string(TOLOWER "${_area}" _name)
  quill_add_test(test_physics_${_name} LABEL sub9
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Physics_${_area}.cpp
    LIBS assetwriter)
  if(TARGET test_physics_${_name})
    target_compile_definitions(test_physics_${_name} PRIVATE PHYSICS_REFERENCE="$<TARGET_FILE:physics_reference>")
    add_dependencies(test_physics_${_name} physics_reference)
  endif()
endforeach()

# Under a private framebuffer Xvfb: the data-file program's picture of boxes
# resting on a floor, against the reference's resting places.
find_package(PNG REQUIRED)
quill_add_gl_test(test_physics_screen_gl LABEL sub9
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Physics_Screen_GL.cpp
  LIBS assetwriter PNG::PNG)
if(TARGET test_physics_screen_gl)
  target_compile_definitions(test_physics_screen_gl PRIVATE QUILLRUN_DATA="$<TARGET_FILE:quillrun-data>"
    PHYSICS_REFERENCE="$<TARGET_FILE:physics_reference>")
  add_dependencies(test_physics_screen_gl quillrun-data physics_reference)
endif()

# Under a private framebuffer Xvfb: one frame of each debug-drawing mode.
quill_add_gl_test(test_physics_debug_draw_gl LABEL sub9
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Physics_DebugDraw_GL.cpp
  LIBS PNG::PNG)
