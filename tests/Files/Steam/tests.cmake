# The store layer: start-up, statistics and the steam_* family in booted
# worlds on the store layer's test back end (the local service linked in),
# checked against Python's sqlite3.
quill_add_test(test_steam_startup LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_steam_startup.cpp
  LIBS assetwriter)
quill_add_test(test_steam_userstats LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_steam_userstats.cpp
  LIBS assetwriter)
quill_add_test(test_steam_leaderboards LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_steam_leaderboards.cpp
  LIBS assetwriter)
quill_add_test(test_steam_friends LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_steam_friends.cpp
  LIBS assetwriter)
quill_add_test(test_steam_cloud LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_steam_cloud.cpp
  LIBS assetwriter)
quill_add_test(test_steam_ugc LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_steam_ugc.cpp
  LIBS assetwriter)
quill_add_test(test_steam_functions LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_steam_functions.cpp
  LIBS assetwriter)

# The store on its real back ends: a data-file program with a small compiled
# game, linked with the store layer's dl back end (the other layers' test back
# ends), run with the service library beside it.
if(QUILL_REAL_PLATFORM AND NOT QUILL_TSAN)
  set(store_demo_layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM store_demo_layers platform_store_test)
  add_executable(quillrun-store-demo ${CMAKE_CURRENT_LIST_DIR}/demo_store_main.cpp)
  target_link_libraries(quillrun-store-demo PRIVATE quill platform_store_real ${store_demo_layers})
  quill_add_test(test_steam_program LABEL sub8
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_steam_program.cpp
    LIBS assetwriter)
  target_compile_definitions(test_steam_program PRIVATE STORE_DEMO="$<TARGET_FILE:quillrun-store-demo>"
                             STORE_LIBRARY="$<TARGET_FILE:steam_api>")
  add_dependencies(test_steam_program quillrun-store-demo steam_api)
endif()
