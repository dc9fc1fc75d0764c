quill_add_test(test_memory_manager LABEL sub1 TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_MemoryManager.cpp)
quill_add_test(test_platform_containers LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Hash.cpp ${CMAKE_CURRENT_LIST_DIR}/test_List.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_SLinkedList.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/Audio/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Music/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Skeleton/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Http/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Store/tests.cmake)
