# Nebula Raid as a build product: its block read by an independent reader against the Parts' tables, its
# sound files read by Debian's tools, its generation repeated from clean folders, its start-up screens under
# Xvfb (the Loading screen through the store wait, then the splash room's warning), and the game world booted
# with the game's own link record.
set(NEBULA_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
find_program(NEBULA_TEST_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(NEBULA_DATA_WIN ${PROJECT_BINARY_DIR}/src/data.win)
get_property(NEBULA_TEST_CODE GLOBAL PROPERTY NEBULA_CODE)

# The Python checks read the plain build's products; the sanitizer builds run the game world only.
if(NOT QUILL_TSAN AND NOT QUILL_SANITIZE)
add_test(NAME game_block_table COMMAND ${NEBULA_TEST_PYTHON} ${NEBULA_TEST_DIR}/check_block_table.py ${NEBULA_DATA_WIN})
add_test(NAME game_sound_files COMMAND ${NEBULA_TEST_PYTHON} ${NEBULA_TEST_DIR}/check_sound_files.py ${NEBULA_DATA_WIN})
add_test(NAME game_generation_repeats
  COMMAND ${NEBULA_TEST_PYTHON} ${NEBULA_TEST_DIR}/check_generation.py ${PROJECT_SOURCE_DIR}/src/game/assets/generate.py
          ${PROJECT_SOURCE_DIR}/src/game/assets $<TARGET_FILE:quill-assetwriter> ${NEBULA_TEST_CODE})
set_tests_properties(game_block_table game_sound_files game_generation_repeats PROPERTIES LABELS game)
endif()

if(QUILL_REAL_PLATFORM AND NOT QUILL_TSAN AND NOT QUILL_SANITIZE)
  # The program with the linked block, and the data-file program on the data.win beside it, each run from a
  # copy of its folder without the store library.
  add_test(NAME game_loading_screen_quillrun
    COMMAND ${NEBULA_TEST_PYTHON} ${NEBULA_TEST_DIR}/check_loading_screen.py
            ${CMAKE_CURRENT_BINARY_DIR}/game_loading_quillrun.png $<TARGET_FILE:quillrun>)
  add_test(NAME game_loading_screen_data
    COMMAND ${NEBULA_TEST_PYTHON} ${NEBULA_TEST_DIR}/check_loading_screen.py
            ${CMAKE_CURRENT_BINARY_DIR}/game_loading_quillrun_data.png $<TARGET_FILE:quillrun-data>)
  set_tests_properties(game_loading_screen_quillrun game_loading_screen_data PROPERTIES LABELS game RUN_SERIAL TRUE
    TIMEOUT 240)
endif()

quill_add_test(test_game_world LABEL game
  SOURCES ${NEBULA_TEST_DIR}/test_GameWorld.cpp
  LIBS nebula_startup assetwriter)

# The game-code kit in the booted game.
quill_add_test(test_game_kit LABEL game
  SOURCES ${NEBULA_TEST_DIR}/test_NebulaKit.cpp
  LIBS nebula_startup assetwriter)

# The tests of each area of the game's code, each folder listing its own programs.
foreach(area setup menus player_and_modes enemies bosses stages_1_20 stages_21_30)
  include(${NEBULA_TEST_DIR}/${area}/tests.cmake)
endforeach()
