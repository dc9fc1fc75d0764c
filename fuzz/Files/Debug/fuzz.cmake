# Debugger packets on a booted byte-code world with the debugger's server
# made by start-up. Seeds: every command of the dispatcher, batches, steps,
# breakpoints by handle, requests that end early.
quill_add_fuzz_target(fuzz_debug_packet SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_debug_packet.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/packet_corpus SECONDS 20
  REACHES ProcessDebugPacket)
