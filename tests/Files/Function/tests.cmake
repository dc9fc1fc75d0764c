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
# The graphics family after the program's start-up on the recording device:
# every position against a golden list, draw_path, and the sprite and
# background drawing built-ins against the operations they stand for.
find_package(PNG REQUIRED)
quill_add_test(test_function_graphics_boot LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Graphics_Boot.cpp
  LIBS assetwriter PNG::PNG)
if(TARGET test_function_graphics_boot)
  target_include_directories(test_function_graphics_boot PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
# The texture queries over written blocks, against texture_uvs_oracle.py.
quill_add_test(test_function_graphics_texture LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Graphics_Texture.cpp
  LIBS assetwriter PNG::PNG)
if(TARGET test_function_graphics_texture)
  target_include_directories(test_function_graphics_texture PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

# On the real gl back end under a private framebuffer Xvfb: the sprite and
# background built-ins called by id from compiled test code in a boot of the
# program's start-up, a primitive on a sprite's texture value, and the sprite
# demo program (the data-file program with the real back ends and a compiled
# draw event) watched from outside.
if(QUILL_REAL_PLATFORM AND NOT QUILL_TSAN)
  find_package(SDL2 REQUIRED)
  set(_demo_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _demo_layers platform_window_test platform_graphics_test)
  add_executable(quillrun-spritedemo ${CMAKE_CURRENT_LIST_DIR}/sprite_demo_main.cpp)
  target_link_libraries(quillrun-spritedemo PRIVATE quill platform_window_real platform_graphics_real ${_demo_layers}
                        SDL2::SDL2)
endif()
quill_add_gl_test(test_function_graphics_gl LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Graphics_GL.cpp
  LIBS assetwriter PNG::PNG)
if(TARGET test_function_graphics_gl)
  # The window helper starts the program it names so.
  target_compile_definitions(test_function_graphics_gl PRIVATE QUILLRUN_DATA="$<TARGET_FILE:quillrun-spritedemo>")
  add_dependencies(test_function_graphics_gl quillrun-spritedemo)
endif()

# The miscellaneous built-ins over the program's start-up.
quill_add_test(test_function_misc LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Misc.cpp
  LIBS assetwriter)
# The date built-ins against Python's datetime, calendar and time; linked with
# setlocale wrapped, so the date strings are seen to make no call of it.
quill_add_test(test_function_date LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Date.cpp
  LIBS assetwriter)
if(TARGET test_function_date)
  target_link_options(test_function_date PRIVATE -Wl,--wrap=setlocale)
endif()
# The clipboard and window built-ins on the real window layer under a private
# Xvfb, as xclip, xdotool and xprop see them.
quill_add_gl_test(test_function_misc_x11 LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Misc_X11.cpp
  LIBS assetwriter)
# The resource built-ins over the real start-up: registration, the edge
# cases, saved PNGs against pngcheck and PIL, path edits against a Python
# model, script_execute and the definition edits.
quill_add_test(test_function_resource LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Resource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_Function_Resource_Script.cpp
  LIBS assetwriter PNG::PNG)
# The direct keyboard, mouse-button, joystick and waiting built-ins over the
# program's start-up on the test back ends.
quill_add_test(test_function_interaction_direct LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Interaction_Direct.cpp
  LIBS assetwriter)
# The interaction family through the function table over the program's
# start-up on the test back ends.
quill_add_test(test_function_interaction LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Interaction.cpp
  LIBS assetwriter)
# draw_highscore's frame on the gl back end under Xvfb.
quill_add_gl_test(test_function_interaction_gl LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Interaction_GL.cpp
  LIBS assetwriter PNG::PNG)
# The physics built-ins over the program's start-up.
quill_add_test(test_function_physics LABEL sub9
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Physics.cpp
  LIBS assetwriter)
# The network built-ins in a boot of the program's start-up, against Python
# peers on 127.0.0.1.
quill_add_test(test_function_network LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Network.cpp
  LIBS assetwriter)
# The echo demo: the data-file program on the real sockets back end (the
# other layers' test back ends) with a compiled game, run by the test below
# against a Python client.
if(QUILL_REAL_PLATFORM AND NOT QUILL_TSAN)
  set(_netdemo_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _netdemo_layers platform_sockets_test)
  add_executable(quillrun-netdemo ${CMAKE_CURRENT_LIST_DIR}/network_demo_main.cpp)
  target_link_libraries(quillrun-netdemo PRIVATE quill platform_sockets_real ${_netdemo_layers})
endif()
quill_add_test(test_function_network_demo LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Network_Demo.cpp
  LIBS assetwriter)
if(TARGET test_function_network_demo AND TARGET quillrun-netdemo)
  target_compile_definitions(test_function_network_demo PRIVATE QUILLRUN_NETDEMO="$<TARGET_FILE:quillrun-netdemo>")
  add_dependencies(test_function_network_demo quillrun-netdemo)
endif()
# The tile built-ins over a room the asset writer made (tile_layer_find
# against tile_find_oracle.py, numpy), and the display, window, capture and
# anti-aliasing built-ins (visible areas against visible_rects_model.py),
# over the program's start-up on the test back ends.
foreach(_family Tile Display Surface Skeleton)
  string(TOLOWER "test_function_graphics_${_family}" _name)
  quill_add_test(${_name} LABEL sub4
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Graphics_${_family}.cpp
    LIBS assetwriter PNG::PNG)
  if(TARGET ${_name})
    target_include_directories(${_name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  endif()
endforeach()
# On the real gl back end under a private framebuffer Xvfb: the display,
# window, capture and tile built-ins called from compiled test code, against
# xdpyinfo, xwininfo, xprop, xdotool, pngcheck, PIL, the screen Xvfb keeps
# and room_render_model.py.
quill_add_gl_test(test_function_graphics_display_gl LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Graphics_Display_GL.cpp
  LIBS assetwriter PNG::PNG)
# The surface built-ins from compiled test code on the gl back end: the nine
# drawing forms against sprite_draw_oracle.py, saved files against pngcheck
# and PIL, copies against surface_copy_model.py (numpy).
quill_add_gl_test(test_function_graphics_surface_gl LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Graphics_Surface_GL.cpp
  LIBS assetwriter PNG::PNG)
# The particle and effect built-ins through the function table after the
# program's start-up.
quill_add_test(test_function_particle LABEL sub10
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Particle.cpp
  LIBS assetwriter PNG::PNG)
if(TARGET test_function_particle)
  target_include_directories(test_function_particle PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
# The action library over the program's start-up on the test back ends.
quill_add_test(test_function_action LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Action.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_Function_Action_Motion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_Function_Action_Game.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_Function_Action_Draw.cpp
  LIBS assetwriter PNG::PNG)
# The score and highscore actions' frames on the gl back end under Xvfb.
quill_add_gl_test(test_function_action_gl LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_Action_GL.cpp
  LIBS assetwriter PNG::PNG)
# The platform-service family through the program's start-up on the test
# back ends: registration order, the OS, display and digest built-ins against
# md5sum, sha1sum, hashlib and a float32 model (numpy), the stubs, the
# script-callback queue and the achievement cache against Python's struct.
quill_add_test(test_zuzu_functions LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Zuzu_Functions.cpp
  LIBS assetwriter)
if(TARGET test_zuzu_functions)
  target_include_directories(test_zuzu_functions PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
# zzk_player_run's restart in the player demo, a data-file program on the
# test back ends.
add_executable(quillrun-playerdemo ${CMAKE_CURRENT_LIST_DIR}/player_demo_main.cpp)
target_link_libraries(quillrun-playerdemo PRIVATE quill ${QUILL_TEST_LAYERS})
quill_add_test(test_zuzu_functions_player LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Zuzu_Functions_Player.cpp
  LIBS assetwriter)
if(TARGET test_zuzu_functions_player)
  target_compile_definitions(test_zuzu_functions_player PRIVATE QUILLRUN_PLAYERDEMO="$<TARGET_FILE:quillrun-playerdemo>")
  add_dependencies(test_zuzu_functions_player quillrun-playerdemo)
  target_include_directories(test_zuzu_functions_player PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
# url_open through the start-up on the posix System back end, a stand-in
# opener on PATH recording its argument vector. Only with the real back ends.
if(QUILL_REAL_PLATFORM AND NOT QUILL_TSAN)
  set(_zuzu_url_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM _zuzu_url_layers platform_system_test)
  add_executable(test_zuzu_functions_url ${CMAKE_CURRENT_LIST_DIR}/test_Zuzu_Functions_Url.cpp)
  target_include_directories(test_zuzu_functions_url PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_zuzu_functions_url PRIVATE GTest::gtest_main assetwriter quill platform_system_real
                        ${_zuzu_url_layers})
  quill_reuse_test_pch(test_zuzu_functions_url)
  gtest_discover_tests(test_zuzu_functions_url DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT}
    PROPERTIES LABELS sub8 ENVIRONMENT "QUILL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      ENVIRONMENT_MODIFICATION "ALSOFT_DRIVERS=set:null"
    TEST_PREFIX "test_zuzu_functions_url.")
endif()
# Start-up's wiring of the OS back ends: the message box, the openers reaped
# each frame, the back-buffer size the device reports.
quill_add_test(test_zuzu_functions_startup LABEL sub6
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Zuzu_Functions_Startup.cpp
  LIBS assetwriter)
if(TARGET test_zuzu_functions_startup)
  target_include_directories(test_zuzu_functions_startup PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()

# The 3D built-ins on the recording device; their matrix arithmetic against
# d3d_matrix_model.py.
quill_add_test(test_function_d3d LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_D3D.cpp)
if(TARGET test_function_d3d)
  target_include_directories(test_function_d3d PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
# The 3D family over the program's start-up: its positions and the seams
# start-up fills.
quill_add_test(test_function_d3d_boot LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Function_D3D_Boot.cpp
  LIBS assetwriter PNG::PNG)
if(TARGET test_function_d3d_boot)
  target_include_directories(test_function_d3d_boot PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
