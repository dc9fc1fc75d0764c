find_package(PNG REQUIRED)
# Types, systems, emitters and their drawing on the recording device, in the
# game the program's start-up boots (ParticleGame.h); the range draws, HSV
# colours and motion against Python models.
quill_add_test(test_particle LABEL sub10
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Particle_Type.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_Particle_System.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_Particle_Motion.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_Particle_Boot.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_Effect.cpp
  LIBS assetwriter PNG::PNG)
if(TARGET test_particle)
  target_include_directories(test_particle PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

# The room renderer's particles on the real gl back end under a private Xvfb,
# against particle_draw_model.py's picture.
quill_add_gl_test(test_particle_gl LABEL sub10
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Particle_GL.cpp
  LIBS assetwriter PNG::PNG)

# The twelve effects in three sizes on the gl back end under a private Xvfb:
# the grid drawn and two runs alike.
quill_add_gl_test(test_effect_gl LABEL sub10
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Effect_GL.cpp
  LIBS assetwriter PNG::PNG)
