# The game's code for bosses: the eight bosses with their parts and weapons.
# One file per line, in name order; the build binds every qsl_ function these files define.
list(APPEND NEBULA_CODE
  ${CMAKE_CURRENT_LIST_DIR}/boss_shots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_2_segment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_2_weapon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_3_head.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_4_monster.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_4_monster_laser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_4_ufo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_4_ufo_bomb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_5_segment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_5_weapon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_6.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_6_bomb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_6_cannon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_6_half.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_7.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_7_arrow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_7_grenade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_7_projectile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_7_shield.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_boss_8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_laser_ball.cpp
)
