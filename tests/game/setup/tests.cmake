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

# The lighting device and the panel applet, each test run again in a private folder beside the libraries
# it names: a lighting library of ours that logs its calls (and can forward them to the shipped stand-in),
# the stand-in lightbridge.so itself, arxbridge.so and the fake panel SDK (tests/GArx). The logging library
# is plain C without the sanitizers, like the extension tests' libraries.
add_library(nebula_fake_lightbridge MODULE ${CMAKE_CURRENT_LIST_DIR}/FakeLightbridge.c)
set_target_properties(nebula_fake_lightbridge PROPERTIES PREFIX "" OUTPUT_NAME fake_lightbridge
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fake_lightbridge C_VISIBILITY_PRESET hidden
  COMPILE_OPTIONS "-Wall;-Wextra" LINK_OPTIONS "")
target_link_libraries(nebula_fake_lightbridge PRIVATE ${CMAKE_DL_LIBS})
quill_add_test(test_game_devices LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Devices.cpp
  LIBS nebula_startup assetwriter fakearxlog)
if(TARGET test_game_devices)
  target_compile_definitions(test_game_devices PRIVATE LIGHTBRIDGE_SO="$<TARGET_FILE:lightbridge>"
    FAKE_LIGHTBRIDGE_SO="$<TARGET_FILE:nebula_fake_lightbridge>" ARXBRIDGE_SO="$<TARGET_FILE:arxbridge>"
    FAKE_ARX_SDK_SO="$<TARGET_FILE:fakearx_sdk>")
  add_dependencies(test_game_devices lightbridge nebula_fake_lightbridge arxbridge fakearx_sdk)
endif()
# The applet's page, in the sources and beside the programs, holds the six ids the applet writes.
if(NOT QUILL_TSAN AND NOT QUILL_SANITIZE)
  add_test(NAME game_applet_page
    COMMAND ${NEBULA_TEST_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_applet.py ${PROJECT_SOURCE_DIR}/src/game/setup/applet.html
            ${PROJECT_BINARY_DIR}/src/applet.html)
  set_tests_properties(game_applet_page PROPERTIES LABELS game)
endif()
# The loader's answers through the engine's asynchronous pass, before and after it expires.
quill_add_test(test_game_load_scores_async LABEL game
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_LoadScoresAsync.cpp
  LIBS nebula_startup assetwriter)
