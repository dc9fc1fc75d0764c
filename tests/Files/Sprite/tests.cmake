quill_add_test(test_sprite_table LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Table.cpp
  LIBS assetwriter)
quill_add_test(test_sprite_collision LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Collision.cpp)
