list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Support_Stream.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Support_DS_Containers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Support_DS_Map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Support_DS_Grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Support_DS_Text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Support_DS_Tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Support_DS_Builder.cpp
)
