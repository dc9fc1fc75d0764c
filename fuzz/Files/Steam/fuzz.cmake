# Callback records of any id, size, bytes and I/O flag into the store layer's
# handlers, through the test back end. Seeds: each registered structure for
# this game and another, short and long records, a call answer.
quill_add_fuzz_target(fuzz_store_callbacks SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_store_callbacks.cpp
  LIBS quill assetwriter CORPUS ${CMAKE_CURRENT_LIST_DIR}/callbacks_corpus SECONDS 20
  REACHES UserStatCallbacks::OnReceived SEED ${CMAKE_CURRENT_LIST_DIR}/callbacks_corpus/received_ok)
