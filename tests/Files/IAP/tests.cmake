# The in-app purchase bridge in booted worlds on the store layer's test back
# end (the local store service linked in, answering from its own thread),
# checked against Python's sqlite3.
quill_add_test(test_iap_nostore LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_IAP_NoStore.cpp
  LIBS assetwriter)
quill_add_test(test_iap_store LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_IAP_Store.cpp
  LIBS assetwriter)
quill_add_test(test_iap_replies LABEL sub8
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_IAP_Replies.cpp
  LIBS assetwriter)
# Replies from other threads while the frames drain: also in the
# ThreadSanitizer build.
quill_add_test(test_iap_threads LABEL sub8 TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_IAP_Threads.cpp
  LIBS assetwriter)
