quill_add_test(test_room LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Room.cpp
  LIBS assetwriter)
quill_add_test(test_room_layers LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Room_Layers.cpp
  LIBS assetwriter)
