list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Network_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Network_Rely.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Network_Win8.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zzSocket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zzServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Winsock/zzSocketM.cpp
)
