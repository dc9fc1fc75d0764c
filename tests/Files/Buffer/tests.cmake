quill_add_test(test_buffer LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_IBuffer.cpp ${CMAKE_CURRENT_LIST_DIR}/test_IBuffer_Churn.cpp)
quill_add_test(test_buffer_ops LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_IBuffer_Ops.cpp)
quill_add_test(test_buffer_value_stream LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Buffer_ValueStream.cpp)
# The buffer built-ins by name through the call bridge.
quill_add_test(test_buffer_functions LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Buffer_Functions.cpp)
# Asynchronous save and load groups over the program's start-up.
quill_add_test(test_buffer_async LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Buffer_Async.cpp
  LIBS assetwriter)
# The buffer built-ins over the program's start-up.
quill_add_test(test_buffer_boot LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Buffer_Boot.cpp
  LIBS assetwriter)
