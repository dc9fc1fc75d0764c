# The tests of src/game/player_and_modes/: each program added with quill_add_test(<name> LABEL game SOURCES ...
# LIBS nebula_startup assetwriter), booting the game through ../NebulaTest.h.
quill_add_test(test_game_ship_control LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ShipControl.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_ship_volleys LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ShipVolleys.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_ship_scene LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ShipScene.cpp
  LIBS nebula_startup assetwriter)
# The scene drawn on the real gl back end under a private Xvfb (a program of its own, run alone).
quill_add_gl_test(test_game_ship_scene_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ShipScene_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
quill_add_test(test_game_particles LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Particles.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_ship_damage LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ShipDamage.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_ship_death LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ShipDeath.cpp
  LIBS nebula_startup assetwriter)
# The death drawn on the real gl back end under a private Xvfb (a program of its own, run alone).
quill_add_gl_test(test_game_ship_death_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ShipDeath_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# The mode controllers: set-up, timers, pitch, loss, results screen, level and hardcore ends, pause triggers.
quill_add_test(test_game_game_mode LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_GameMode.cpp
  LIBS nebula_startup assetwriter)
# The wobble and the shake against mode_view_model.py.
quill_add_test(test_game_game_mode_view LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_GameModeView.cpp
  LIBS nebula_startup assetwriter)
# The bands, the red flash and the game-over text on the real gl back end under a private Xvfb.
quill_add_gl_test(test_game_game_mode_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_GameMode_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# Two lost levels in a playback, with golden state hashes.
quill_add_test(test_game_game_mode_playback LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_GameModePlayback.cpp
  LIBS nebula_startup assetwriter)
# The ten pick-ups: the grabs, the timers, "ach_useless" and the fall, against powerup_model.py.
quill_add_test(test_game_power_ups LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_PowerUps.cpp
  LIBS nebula_startup assetwriter)
# The ship flying into a falling pick-up in a playback, with golden state hashes.
quill_add_test(test_game_power_up_playback LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_PowerUpPlayback.cpp
  LIBS nebula_startup assetwriter)
# The tutorial's messages and the ending's timeline, against tutorial_ending_model.py.
quill_add_test(test_game_tutorial_ending LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_TutorialEnding.cpp
  LIBS nebula_startup assetwriter)
# The tutorial's message with its pictures and the ending's text on the real gl back end under a private Xvfb.
quill_add_gl_test(test_game_tutorial_ending_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_TutorialEnding_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# Endless mode: the spawner's tiers and drops, the controller's first step, and the generated enemy's stats,
# patterns, exits, death, shot and colour, against endless_model.py.
quill_add_test(test_game_endless_mode LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EndlessMode.cpp
  LIBS nebula_startup assetwriter)
# The end of an endless or wave run: the text, the save, the leaderboard screen and the upload of the stored
# best to the local store service's board, then a new run or the mode selection.
quill_add_test(test_game_score_mode_end LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ScoreModeEnd.cpp
  LIBS nebula_startup assetwriter)
# A five-minute endless playback, with golden state hashes.
quill_add_test(test_game_endless_playback LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EndlessPlayback.cpp
  LIBS nebula_startup assetwriter)
# Endless mode's enemies and HUD score at frame 6000 on the real gl back end under a private Xvfb.
quill_add_gl_test(test_game_endless_mode_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_EndlessMode_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# Wave mode: the waves from the tables, the holds and the score, and the wave enemy's patterns, weapons,
# death, drops, exit and hits, against wave_model.py.
quill_add_test(test_game_wave_mode LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_WaveMode.cpp
  LIBS nebula_startup assetwriter)
# A five-minute wave playback, with golden state hashes.
quill_add_test(test_game_wave_playback LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_WavePlayback.cpp
  LIBS nebula_startup assetwriter)
# The row of wave 0 and the boss of wave 4 on the real gl back end under a private Xvfb.
quill_add_gl_test(test_game_wave_mode_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_WaveMode_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# Co-op mode: the lobby's joins, start and back on three scripted pads, the start's controller and ships,
# each ship's controls by its player's device, and the end of a game without ships.
quill_add_test(test_game_coop_mode LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_CoopMode.cpp
  LIBS nebula_startup assetwriter)
# The co-op lobby with player 1 joined on the real gl back end under a private Xvfb.
quill_add_gl_test(test_game_coop_mode_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_CoopMode_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)
# A co-op playback on the keyboard and two pads, with golden state hashes.
quill_add_test(test_game_coop_playback LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_CoopPlayback.cpp
  LIBS nebula_startup assetwriter)
# Music mode on a 12-second track that sox writes: the end checks against the audio back end's log, the
# ship's death, the track's board on the local store service, back and again; and the music enemy's kills,
# hits, weapons and exit, against music_model.py.
quill_add_test(test_game_music_mode LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_MusicMode.cpp
  LIBS nebula_startup assetwriter)
# A music-mode game on the generated track with three enemies made by hand, with golden state hashes.
quill_add_test(test_game_music_playback LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_MusicPlayback.cpp
  LIBS nebula_startup assetwriter)
