# The tests of src/game/enemies/: each program added with quill_add_test(<name> LABEL game SOURCES ...
# LIBS nebula_startup assetwriter), booting the game through ../NebulaTest.h.
quill_add_test(test_game_enemy_parent LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyParent.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_enemy_shots LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyShots.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_enemy_scene LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyScene.cpp
  LIBS nebula_startup assetwriter)
# The scene drawn on the real gl back end under a private Xvfb (a program of its own, run alone).
quill_add_gl_test(test_game_enemy_scene_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyScene_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# The movement patterns against movement_model.py, their scene with golden state hashes, and its frames
# under a private Xvfb.
quill_add_test(test_game_enemy_movement LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyMovement.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_enemy_movement_scene LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyMovementScene.cpp
  LIBS nebula_startup assetwriter)
quill_add_gl_test(test_game_enemy_movement_scene_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyMovementScene_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
quill_add_test(test_game_enemy_movement_orbit_and_firing LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyMovementOrbitAndFiring.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_enemy_movement_paths LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyMovementPaths.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_homing_shot LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_HomingShot.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_enemy_return LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyReturn.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_enemy_pattern_scene LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyPatternScene.cpp
  LIBS nebula_startup assetwriter)
# The 66 types' set-ups and the types that extend the parent's step, against enemy_types_model.py.
quill_add_test(test_game_enemy_types LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyTypes.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_enemy_types_scene LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyTypesScene.cpp
  LIBS nebula_startup assetwriter)
quill_add_gl_test(test_game_enemy_types_scene_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyTypesScene_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# Pattern 159's shots and a return marker mid-climb drawn on the real gl back end under a private Xvfb (a
# program of its own, run alone).
quill_add_gl_test(test_game_enemy_shots_return_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyShotsAndReturn_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# The types with events of their own (the drop-ins, the own steps, the hardcore types) against
# enemy_events_model.py.
quill_add_test(test_game_enemy_own_events LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyOwnEvents.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_enemy_own_events_scene LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyOwnEventsScene.cpp
  LIBS nebula_startup assetwriter)
# Type 18's large ring, type 51 trembling and type 25's rocking sprite under a private Xvfb.
quill_add_gl_test(test_game_enemy_own_events_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyOwnEvents_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# The path patterns' positions against path_model.py, which reads the paths back from the game's block.
quill_add_test(test_game_enemy_path_positions LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EnemyPathPositions.cpp
  LIBS nebula_startup assetwriter)
