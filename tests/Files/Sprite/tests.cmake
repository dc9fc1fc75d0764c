quill_add_test(test_sprite_masks LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Main.cpp)
