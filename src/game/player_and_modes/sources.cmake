# The game's code for player and game modes: the ship, power-ups, particles, skins, the mode controllers and
# the endless, wave, co-op and music modes, tutorial and ending.
# One file per line, in name order; the build binds every qsl_ function these files define.
list(APPEND NEBULA_CODE
  ${CMAKE_CURRENT_LIST_DIR}/effect_objects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mode_controllers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mode_enemy_weapons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_bullet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_coop_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_coop_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_death.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_ending.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_endless_enemy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_music_control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_music_enemy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_player.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_powerup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_tutorial.cpp
  ${CMAKE_CURRENT_LIST_DIR}/obj_wave_enemy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/score_mode_controllers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_endless_enemy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_endless_mode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_music_mode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_player_check_powerup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_player_movement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_game_mode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_particle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_powerup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_player_shoot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_skin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_wave_enemy_movement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scr_wave_mode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ship_fate.cpp
)
