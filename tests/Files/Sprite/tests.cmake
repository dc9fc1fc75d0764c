quill_add_test(test_sprite_masks LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Main.cpp)
quill_add_test(test_sprite_draw LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sprite_Draw.cpp)
if(TARGET test_sprite_draw)
  target_include_directories(test_sprite_draw PRIVATE ${PROJECT_SOURCE_DIR}/tests)
endif()
