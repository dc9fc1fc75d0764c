# The socket layer, framing, the connect handshake, the socket server and the
# socket table, against Python peers on 127.0.0.1 and in-memory peers.
quill_add_test(test_net_framing LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zzSocket_Framing.cpp
  LIBS assetwriter)
quill_add_test(test_net_connect LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zzSocket_Connect.cpp
  LIBS assetwriter)
quill_add_test(test_net_server LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zzServer.cpp
  LIBS assetwriter)
quill_add_test(test_net_packets LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zzSocket_Packets.cpp
  LIBS assetwriter)
quill_add_test(test_net_boot LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Network_Boot.cpp
  LIBS assetwriter)
include(${CMAKE_CURRENT_LIST_DIR}/../../Platform/Sockets/tests.cmake)
# The reliable-UDP layer against Python peers (struct, zlib.crc32) and,
# between two engine sockets, through a damaging Python relay.
quill_add_test(test_net_rely LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Network_Rely.cpp
  LIBS assetwriter)
quill_add_test(test_net_relay LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Network_Relay.cpp
  LIBS assetwriter)
