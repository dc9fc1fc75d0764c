quill_add_test(test_room LABEL sub2 SOURCES ${CMAKE_CURRENT_LIST_DIR} / test_Room.cpp LIBS assetwriter)
