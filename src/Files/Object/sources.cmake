list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Object_Class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Object_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Object_Lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Object_Event.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Object_Passes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Object_Collision.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Object_Async.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Object_EventName.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code_InstanceObjects.cpp
)
