quill_add_test(test_memory_manager LABEL sub1 TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_MemoryManager.cpp)
