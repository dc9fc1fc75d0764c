# Skeleton sprites through the program's start-up on the recording device:
# loading, posing, attachments, bones, drawing and collisions against the
# kit's Python model (skeleton_sprite_model.py over
# tests/Platform/Skeleton/skeleton_model.py).
find_package(PNG REQUIRED)
quill_add_test(test_skeleton_sprite LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_SkeletonAnimation_Load.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_SkeletonAnimation_Pose.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_SkeletonAnimation_Model.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_SkeletonAnimation_Events.cpp
  LIBS assetwriter PNG::PNG)
if(TARGET test_skeleton_sprite)
  target_include_directories(test_skeleton_sprite PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()

# The room renderer drawing a skeleton sprite instance on the real gl back
# end under a private Xvfb, against a numpy rasteriser of the model's
# triangles (skeleton_raster_oracle.py).
quill_add_gl_test(test_skeleton_sprite_gl LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_SkeletonAnimation_Draw_GL.cpp
  LIBS assetwriter PNG::PNG)
if(TARGET test_skeleton_sprite_gl)
  target_include_directories(test_skeleton_sprite_gl PRIVATE ${CMAKE_CURRENT_LIST_DIR}
                             ${PROJECT_SOURCE_DIR}/tests/Files/Graphics)
endif()
