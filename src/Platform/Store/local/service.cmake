# The local store service: the shared library steam_api.so, built beside the
# programs (the store layer's dl back end loads it from the program's
# folder), and the same sources linked into the layer's test back end.
find_package(SQLite3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(STORE_JSONC REQUIRED IMPORTED_TARGET json-c)
set(STORE_SERVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/StoreService.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreDatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreLeaderboards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreFriends.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreCloud.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreWorkshop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StorePurchases.cpp
)
add_library(steam_api SHARED ${STORE_SERVICE_SOURCES})
# Only the entry points are exported.
set_target_properties(steam_api PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/steam_api.map)
target_link_options(steam_api PRIVATE -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/steam_api.map)
target_include_directories(steam_api PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(steam_api PRIVATE SQLite::SQLite3 PkgConfig::STORE_JSONC Threads::Threads ${CMAKE_DL_LIBS})

target_link_libraries(platform_store_test PUBLIC SQLite::SQLite3 PkgConfig::STORE_JSONC Threads::Threads ${CMAKE_DL_LIBS})
