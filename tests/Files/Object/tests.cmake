quill_add_test(test_object LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Object.cpp
  LIBS assetwriter)
quill_add_test(test_object_dispatch LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Object_Dispatch.cpp
  LIBS assetwriter)
quill_add_test(test_object_geometry_events LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Object_Geometry_Events.cpp
  LIBS assetwriter)
quill_add_test(test_object_event_name LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Object_EventName.cpp
  LIBS assetwriter)
quill_add_test(test_object_async LABEL sub3
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Object_Async.cpp
  LIBS assetwriter)
