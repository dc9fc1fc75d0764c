# The tests of src/game/setup/: each program added with quill_add_test(<name> LABEL game SOURCES ...
# LIBS nebula_startup assetwriter), booting the game through ../NebulaTest.h.
quill_add_test(test_game_startup LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_StartUp.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_controls LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Controls.cpp
  LIBS nebula_startup assetwriter)
quill_add_test(test_game_gamepad LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Gamepad.cpp
  LIBS nebula_startup assetwriter)

# The save file, the migration of older saves (local files and the store's cloud), each alone and through
# the start-up, with the Python writer and reader of the save text beside them.
quill_add_test(test_game_save LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_save_file.cpp ${CMAKE_CURRENT_LIST_DIR}/test_save_migration.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_save_startup.cpp
  LIBS nebula_startup assetwriter)

# Rank and experience against a Python model of the formulas, and the developer's key handler.
quill_add_test(test_game_rank LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rank.cpp ${CMAKE_CURRENT_LIST_DIR}/test_developer_scripts.cpp
  LIBS nebula_startup assetwriter)

# The main controller and the sound scripts, with a Python model of the view movements. The music files go
# beside the program (the game's folder in this boot), where the streamed tracks are read.
quill_add_test(test_game_main_control LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_MainControl.cpp
  LIBS nebula_startup assetwriter)
set(NEBULA_TEST_MUSIC menu credits level_mode_1 level_mode_2 level_mode_3 level_mode_boss endless_mode wave_mode
  hardcore_mode hardcore_mode_boss)
list(TRANSFORM NEBULA_TEST_MUSIC PREPEND ${PROJECT_BINARY_DIR}/src/snd_music_)
list(TRANSFORM NEBULA_TEST_MUSIC APPEND .ogg)
if(TARGET test_game_main_control)
  add_dependencies(test_game_main_control nebula_data)
  add_custom_command(TARGET test_game_main_control POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${NEBULA_TEST_MUSIC} $<TARGET_FILE_DIR:test_game_main_control> VERBATIM)
endif()
# The controller's GUI layer drawn on the real gl back end under a private Xvfb (a program of its own, run
# alone).
quill_add_gl_test(test_game_main_control_gl LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_MainControl_GL.cpp
  LIBS nebula_startup assetwriter PNG::PNG)

# The achievement scripts and conditions on the local store service over a temporary database.
quill_add_test(test_game_achievements LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Achievements.cpp
  LIBS nebula_startup assetwriter)

# The leaderboard score restore, its answers performed on it as the store's event delivers them.
quill_add_test(test_game_load_scores LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_LoadScores.cpp
  LIBS nebula_startup assetwriter)
