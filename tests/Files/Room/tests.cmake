quill_add_test(test_room LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Room.cpp
  LIBS assetwriter)
quill_add_test(test_room_layers LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Room_Layers.cpp
  LIBS assetwriter)
# The room's instances over the real start-up: activation and object changes
# within a step, the id map, instance_id.
quill_add_test(test_room_instances LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Room_Instances.cpp
  LIBS assetwriter)
