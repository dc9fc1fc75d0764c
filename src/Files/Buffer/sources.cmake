list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IBuffer_Ops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IBuffer_Table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IBuffer_Functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IBuffer_Async.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Buffer_ValueStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Buffer_Vertex.cpp
)
