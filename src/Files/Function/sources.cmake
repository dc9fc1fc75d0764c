# The type, array, random, maths and string built-ins.
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Function_Math.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_String.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Instance.cpp
)
# The ds_* built-ins.
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Function_Data_Structures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Data_Structures_Map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Data_Structures_Grid.cpp
)
# Files/Code's list also names Function_Math.cpp (it held the maths epsilon
# before this folder had a list of its own); one copy is built.
list(REMOVE_DUPLICATES QUILL_SOURCES)
