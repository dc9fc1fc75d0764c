quill_add_test(test_run_main LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Run_Main.cpp
  LIBS assetwriter)

# The data-file program with a small compiled game linked in, for the program
# test below.
if(NOT QUILL_TSAN)
  add_executable(quillrun-demo ${CMAKE_CURRENT_LIST_DIR}/demo_game_main.cpp)
  target_link_libraries(quillrun-demo PRIVATE quill ${QUILL_TEST_LAYERS})
endif()
quill_add_test(test_run_program LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Run_Program.cpp
  LIBS assetwriter)
if(TARGET test_run_program)
  target_compile_definitions(test_run_program PRIVATE QUILLRUN_DATA="$<TARGET_FILE:quillrun-data>"
                             QUILLRUN_DEMO="$<TARGET_FILE:quillrun-demo>")
  add_dependencies(test_run_program quillrun-data quillrun-demo)
endif()

# Booting twice in one process, and the golden run.
quill_add_test(test_lifecycle LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Lifecycle.cpp
  LIBS assetwriter)

# The instance lifecycle, search, motion and room-request commands.
quill_add_test(test_run_command LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Run_Command.cpp
  LIBS assetwriter)
# ZIP extraction into the save area (archives made at test time by zip and
# by python3).
quill_add_test(test_run_unzip LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Run_Unzip.cpp)

# Saved games: save and load of a small game, and every refusal of a load.
quill_add_test(test_run_savegame LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Run_SaveGame.cpp
  LIBS assetwriter)
if(TARGET test_run_savegame)
  target_compile_definitions(test_run_savegame PRIVATE
    QUILL_SAVEGAME_SEED="${PROJECT_SOURCE_DIR}/fuzz/Files/Run/savegame_corpus/game.sav")
endif()
# The instance save record.
quill_add_test(test_run_instancesave LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Run_InstanceSave.cpp
  LIBS assetwriter)
