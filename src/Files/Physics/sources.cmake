list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Physics_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Physics_Library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsFixture_Class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsContactStack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsWorld_Class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsJoint_Class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsWorld_Joints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsWorld_Particles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsDebugRender.cpp
)
# Box2D 2.4 steps the worlds.
find_package(box2d REQUIRED)
list(APPEND QUILL_LIBRARIES box2d::box2d)
