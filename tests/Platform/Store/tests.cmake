# Our local store service: through the store layer's test back end (the
# service linked in), and the shared library steam_api.so loaded by full path.
quill_add_test(test_store_service LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_StoreService.cpp)
if(TARGET test_store_service)
  target_compile_definitions(test_store_service PRIVATE STORE_LIBRARY="$<TARGET_FILE:steam_api>")
  add_dependencies(test_store_service steam_api)
endif()
# The service's purchase interface: through the test back end, answering from
# its own thread, and the shared library loaded by full path.
quill_add_test(test_store_purchases LABEL platform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_StorePurchases.cpp)
if(TARGET test_store_purchases)
  target_compile_definitions(test_store_purchases PRIVATE STORE_LIBRARY="$<TARGET_FILE:steam_api>")
  add_dependencies(test_store_purchases steam_api)
endif()
