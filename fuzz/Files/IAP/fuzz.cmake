# Store replies of any type and JSON text through the in-app purchase
# bridge's pump and reply handling, with products, purchases and deferred
# requests present. Seeds: each reply type as the local store service sends
# it, echoed and stray purchase indices, an invalidating consume, a restore's
# end, unknown types, broken and deeply nested JSON, texts of other kinds.
quill_add_fuzz_target(fuzz_iap_reply SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_iap_reply.cpp
  LIBS quill assetwriter CORPUS ${CMAKE_CURRENT_LIST_DIR}/reply_corpus SECONDS 20
  REACHES IAP_OnStoreReply SEED ${CMAKE_CURRENT_LIST_DIR}/reply_corpus/purchase_echoed)
