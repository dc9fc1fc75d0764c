# json_decode over arbitrary texts, each decoded tree encoded again.
quill_add_fuzz_target(fuzz_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_json.cpp LIBS quill
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/json_corpus SECONDS 20
  REACHES Json_DecodeToDsMap)
# The file readers of the built-ins over arbitrary file contents in the save
# area: text, binary and legacy files; buffer_load with every buffer_read
# type and the base64 decoders; secure map files; zip archives.
quill_add_fuzz_target(fuzz_file_readers SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_file_readers.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/file_text_corpus REACHES F_FileTextReadString)
quill_add_fuzz_target(fuzz_buffer_load SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_buffer_load.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/buffer_corpus REACHES F_BUFFER_Load)
quill_add_fuzz_target(fuzz_secure_map SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_secure_map.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/secure_map_corpus REACHES SecureLoad)
quill_add_fuzz_target(fuzz_unzip SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_unzip.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/zip_corpus REACHES Command_Unzip)
# The achievement cache file of the save area, loaded and saved again.
quill_add_fuzz_target(fuzz_achievement_cache SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_achievement_cache.cpp
  LIBS quill assetwriter CORPUS ${CMAKE_CURRENT_LIST_DIR}/achievement_cache_corpus SECONDS 20
  REACHES AchievementCache_Parse)
