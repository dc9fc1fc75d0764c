# The game's code for enemies: the enemy scripts, the enemy parent, the enemy types and their weapons.
# One file per line, in name order; the build binds every qsl_ function these files define.
list(APPEND NEBULA_CODE
  ${CMAKE_CURRENT_LIST_DIR}/enemy_drop_ins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enemy_hardcore_types.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enemy_own_steps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enemy_type_setups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enemy_type_steps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enemy_weapon_effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movement_boss.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movement_firing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movement_glide_hop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movement_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movement_steer_orbit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/movement_swing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_bomb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_bomb_explosion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_enemy_18_weapon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_enemy_moveback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_enemy_parent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_enemyweapon_1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_flying_bomb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_weapon_follow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_enemy_hit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_enemy_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_enemy_moveback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_enemy_movement_set.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_enemy_movement_step.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_enemy_step.cpp
)
