# Packet framing on the test back end's in-memory peers: a TCP stream cut
# anywhere (standalone sockets and a server's clients) and datagrams (UDP
# reads and posting). Seeds: framed, debugger and raw packets, the login.
quill_add_fuzz_target(fuzz_net_stream SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_net_stream.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/stream-corpus SECONDS 20
  REACHES zzSocket::ReadPackets)
quill_add_fuzz_target(fuzz_net_datagram SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_net_datagram.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/datagram-corpus SECONDS 20
  REACHES zzSocket::ReadDatagrams)
# The reliable layer's reader over fixed senders and pending datagrams.
# Seeds: reliable, plain and acknowledgement datagrams, short ones.
quill_add_fuzz_target(fuzz_rely SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_rely.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/rely-corpus SECONDS 20
  REACHES Rely_Receive)
