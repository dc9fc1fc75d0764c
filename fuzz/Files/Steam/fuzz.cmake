# Callback records of any id, size, bytes and I/O flag into the store layer's
# handlers, through the test back end. Seeds: each registered structure for
# this game and another, short and long records, a call answer.
quill_add_fuzz_target(fuzz_store_callbacks SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_store_callbacks.cpp
  LIBS quill assetwriter CORPUS ${CMAKE_CURRENT_LIST_DIR}/callbacks_corpus SECONDS 20
  REACHES UserStatCallbacks::OnReceived SEED ${CMAKE_CURRENT_LIST_DIR}/callbacks_corpus/received_ok)
# Download results of any entry count, entries, details and persona-name
# bytes through the leaderboard download handler and event builder; every
# entries text made must parse as strict JSON with json-c. Seeds: plain
# entries, escapes, broken UTF-8, 70 details, 150 entries, negative counts,
# a missing entry, an I/O failure, an unknown request and long names.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FUZZ_STORE_JSONC REQUIRED IMPORTED_TARGET json-c)
quill_add_fuzz_target(fuzz_leaderboard_download SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_leaderboard_download.cpp
  LIBS quill assetwriter PkgConfig::FUZZ_STORE_JSONC CORPUS ${CMAKE_CURRENT_LIST_DIR}/download_corpus SECONDS 20
  REACHES SteamLeaderboards_BuildDownloadEvent SEED ${CMAKE_CURRENT_LIST_DIR}/download_corpus/three_entries)
# Workshop query completions, their details records and item-details records
# of any bytes (texts unterminated in their fields) through the result
# handlers. Seeds: a query of 0, 3 and 2^32-1 results, details with full
# fields, an I/O failure.
quill_add_fuzz_target(fuzz_ugc_results SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_ugc_results.cpp
  LIBS quill assetwriter CORPUS ${CMAKE_CURRENT_LIST_DIR}/ugc_corpus SECONDS 20
  REACHES SteamUGC_AddDetails SEED ${CMAKE_CURRENT_LIST_DIR}/ugc_corpus/three_results)
# Cloud reads of any existence, size, reported count and bytes. Seeds: a
# text, a zero byte inside, a short read, a negative size.
quill_add_fuzz_target(fuzz_cloud_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_cloud_read.cpp
  LIBS quill assetwriter CORPUS ${CMAKE_CURRENT_LIST_DIR}/cloud_corpus SECONDS 20
  REACHES SteamCloud_FileRead SEED ${CMAKE_CURRENT_LIST_DIR}/cloud_corpus/text)
