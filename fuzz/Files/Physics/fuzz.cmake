# Physics rooms decoded from arbitrary bytes (kinds with any material and
# polygon, bodies anywhere, collision events that read contacts, change and
# destroy instances and write the phy_* variables), written as asset blocks,
# booted the way the program boots and stepped at any update speed.
quill_add_fuzz_target(fuzz_physics_world SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_Physics_World.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/world_corpus SECONDS 20
  REACHES CPhysicsWorld::Update)
