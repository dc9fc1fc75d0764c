# Tremor (the integer Vorbis decoder) and libogg decode the compressed sounds.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORBISIDEC REQUIRED IMPORTED_TARGET vorbisidec ogg)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Voice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Emitter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Ogg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_OggSync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Debug.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sound_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sound_Functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sound_MCI.cpp
)
list(APPEND QUILL_LIBRARIES PkgConfig::VORBISIDEC)
