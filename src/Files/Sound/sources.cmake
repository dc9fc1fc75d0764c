list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Voice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Emitter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Group.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Buffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Audio_Ogg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sound_Main.cpp
)
