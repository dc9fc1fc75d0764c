quill_add_test(test_function_registration LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Registration.cpp)
quill_add_test(test_function_type LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Type.cpp)
quill_add_test(test_function_math LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Math.cpp)
quill_add_test(test_function_string LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_String.cpp)
quill_add_test(test_function_case LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Case.cpp)
# Every setlocale reference of the program, the engine's included, goes
# through the test's counting wrapper.
quill_add_test(test_function_no_setlocale LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_NoSetlocale.cpp)
if(TARGET test_function_no_setlocale)
  target_link_options(test_function_no_setlocale PRIVATE -Wl,--wrap=setlocale)
endif()
quill_add_test(test_function_data_structures LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Data_Structures.cpp)
# The instance, motion and collision built-ins over a real start-up.
quill_add_test(test_function_instance LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Instance.cpp
  LIBS assetwriter)
# The file built-ins over a throw-away sandbox; JSON against Python's json,
# HTTP against a fake client; game end over the real start-up.
quill_add_test(test_function_file LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_File.cpp
  LIBS assetwriter)
quill_add_test(test_function_file_json LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_File_Json.cpp
  LIBS assetwriter)
quill_add_test(test_function_file_http LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_File_Http.cpp)
quill_add_test(test_function_file_game_end LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_File_GameEnd.cpp
  LIBS assetwriter)
# Secure map files, their layout checked with Python's hashlib, base64 and json.
quill_add_test(test_function_ds_map_secure LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_DsMapSecure.cpp)
# The drawing built-ins over the primitive layer, colours, render states and
# textures, on the recording device.
quill_add_test(test_function_graphics LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Graphics.cpp)
# The maths and string built-ins called from a game booted through start-up.
quill_add_test(test_function_math_game LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Math_Game.cpp
  LIBS assetwriter)
# The ds built-ins over the program's start-up, queue texts against Python's struct.
quill_add_test(test_function_data_structures_boot LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Data_Structures_Boot.cpp
  LIBS assetwriter)
# The resource built-ins over the real start-up: registration, the edge
# cases, saved PNGs against pngcheck and PIL, path edits against a Python
# model, script_execute and the definition edits.
quill_add_test(test_function_resource LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Resource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_Function_Resource_Script.cpp
  LIBS assetwriter PNG::PNG)
