list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/steam_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steam_userstats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steam_leaderboards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steam_remotestorage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steam_friends.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steam_ugc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steam_functions.cpp
)
