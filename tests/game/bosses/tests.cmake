# The tests of src/game/bosses/: each program added with quill_add_test(<name> LABEL game SOURCES ...
# LIBS nebula_startup assetwriter), booting the game through ../NebulaTest.h.
# Boss 7's grenade, projectile and arrow against boss7_weapons_model.py (the arrow's paths read back from the
# game's block).
quill_add_test(test_game_boss_7_weapons LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss7Weapons.cpp
  LIBS nebula_startup assetwriter)
# The arrows' column and a grenade's ring of projectiles drawn on the real gl back end under a private Xvfb
# (a program of its own, run alone).
quill_add_gl_test(test_game_boss_7_weapons_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss7Weapons_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# Boss 1 and boss 3 with its heads, put as their stages put them (PutBoss.h), against boss_1_3_model.py.
quill_add_test(test_game_boss_1 LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss1.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_boss_3 LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss3.cpp
  LIBS nebula_startup assetwriter)
# Boss 1 in phase 2, boss 3's ring about the rocking body and the last head's unscaled flash, drawn on the
# real gl back end under a private Xvfb.
quill_add_gl_test(test_game_boss_1_3_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss1And3_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# The bosses beaten from a written save and an input recording alone, with golden state hashes.
quill_add_test(test_game_boss_defeats LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_BossDefeats.cpp
  LIBS nebula_startup assetwriter)
# Boss 6 with its cannons and halves, and its homing bomb, put as the level-30 stage puts them
# (Boss6Parts.h), against boss6_model.py.
quill_add_test(test_game_boss_6 LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss6.cpp
  LIBS nebula_startup assetwriter)
# Boss 6 shielded with its cannons raised, a ring of mode 4, the two halves and a bomb at its largest drawn
# additively, on the real gl back end under a private Xvfb.
quill_add_gl_test(test_game_boss_6_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss6_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# Boss 7 and its shields, put as hardcore stage 5 puts it (Boss7Parts.h), against boss_7_model.py.
quill_add_test(test_game_boss_7 LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss7.cpp
  LIBS nebula_startup assetwriter)
# The shielded boss 7, its open beam against boss_7_model.py's strip, and an arrow wall with its gap, drawn on
# the real gl back end under a private Xvfb.
quill_add_gl_test(test_game_boss_7_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss7_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# Boss 2, the snake of level 10, put as its stage puts it (Boss2Parts.h), against boss2_model.py (which reads
# the loop's path back from the game's block).
quill_add_test(test_game_boss_2 LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss2.cpp
  LIBS nebula_startup assetwriter)
# The shots of bosses 2, 4 and 5 made by the test, against boss2_model.py.
quill_add_test(test_game_boss_2_4_5_shots LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss2And4And5Shots.cpp
  LIBS nebula_startup assetwriter)
# Boss 2 beaten from a written save and an input recording alone, with golden state hashes.
quill_add_test(test_game_boss_2_defeat LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss2Defeat.cpp
  LIBS nebula_startup assetwriter)
# The snake in its loop, the raging head and a weaving saucer bomb drawn on the real gl back end under a
# private Xvfb.
quill_add_gl_test(test_game_boss_2_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss2_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# The final boss put as hardcore stage 10 puts it (Boss8Scene.h), against boss_8_model.py.
quill_add_test(test_game_boss_8 LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss8.cpp
  LIBS nebula_startup assetwriter)
# The final boss's pendulum fans, loops with a colour fan, spin with its streams and its sprite at scale 4,
# drawn on the real gl back end under a private Xvfb.
quill_add_gl_test(test_game_boss_8_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss8_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# The final boss beaten through every stage from a written save and an input recording alone (the developer's
# W key among it), with golden state hashes.
quill_add_test(test_game_boss_8_defeat LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss8Defeat.cpp
  LIBS nebula_startup assetwriter)
# Boss 5 of level 25 and its sixteen segments, put as the level-25 stage puts the boss, against
# boss5_model.py.
quill_add_test(test_game_boss_5 LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss5.cpp
  LIBS nebula_startup assetwriter)
# The chain, the bar, the ring about the flashing boss and the grown boss of mode 4, drawn on the real gl
# back end under a private Xvfb.
quill_add_gl_test(test_game_boss_5_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss5_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# Boss 4 of level 20, the saucer and then the two monsters with their beam and ball, put as the stage puts
# them, against boss4_model.py.
quill_add_test(test_game_boss_4 LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss4.cpp
  LIBS nebula_startup assetwriter)
# The saucer mid-spin with its spiral, and the beam joining the monsters with a half-grown ball, drawn on the
# real gl back end under a private Xvfb.
quill_add_gl_test(test_game_boss_4_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss4_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# Boss 4's two waves beaten from a written save and a steered input recording alone (Boss4Pilot.h), with
# golden state hashes.
quill_add_test(test_game_boss_4_defeat LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss4Defeat.cpp
  LIBS nebula_startup assetwriter)
# Boss 5 beaten through its five modes from a written save and a steered input recording alone
# (Boss5Pilot.h), with golden state hashes.
quill_add_test(test_game_boss_5_defeat LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss5Defeat.cpp
  LIBS nebula_startup assetwriter)
# Boss 6 beaten through its five modes and both halves from a written save and a steered input recording
# alone (Boss6Pilot.h), with golden state hashes.
quill_add_test(test_game_boss_6_defeat LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss6Defeat.cpp
  LIBS nebula_startup assetwriter)
# Boss 7 beaten through its three cycles and its final phase from a written save and a steered input
# recording alone (Boss7Pilot.h), with golden state hashes.
quill_add_test(test_game_boss_7_defeat LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Boss7Defeat.cpp
  LIBS nebula_startup assetwriter)
