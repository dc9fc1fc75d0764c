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

# Vertex buffers over start-up's wiring on the recording device; the bytes
# against a Python struct packing.
quill_add_test(test_buffer_vertex LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Buffer_Vertex.cpp)
quill_add_test(test_buffer_vertex_boot LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Buffer_Vertex_Boot.cpp
  LIBS assetwriter)
if(TARGET test_buffer_vertex_boot)
  target_include_directories(test_buffer_vertex_boot PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
# Script vertex buffers drawn on the real gl back end under a private Xvfb,
# against vertex_raster_oracle.py.
find_package(PNG REQUIRED)
quill_add_gl_test(test_buffer_vertex_gl LABEL sub4
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Buffer_Vertex_GL.cpp
  LIBS assetwriter PNG::PNG)
