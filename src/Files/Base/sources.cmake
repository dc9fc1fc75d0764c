list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Common_Thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Common_Random.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Digest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Runner_BlockPages.cpp
)
