# Replies of the Http layer's test back end (raw header blocks, Content-Length
# texts, body chunks, failures) through the HTTP client's response reading
# and ParseHeaders.
quill_add_fuzz_target(fuzz_http_response SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_http_response.cpp LIBS quill
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/http_response_corpus SECONDS 20
  REACHES ParseHeaders)
