quill_add_test(test_support_stream LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Support_Stream.cpp LIBS ZLIB::ZLIB)
quill_add_test(test_ds_containers LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ds_containers.cpp)
quill_add_test(test_ds_map LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ds_map.cpp LIBS ZLIB::ZLIB)
quill_add_test(test_ds_grid LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ds_grid.cpp)
quill_add_test(test_ds_text LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ds_text.cpp)
quill_add_test(test_ds_builder LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ds_builder.cpp)
