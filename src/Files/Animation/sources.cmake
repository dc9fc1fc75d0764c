list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SkeletonAnimation_Class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkeletonAnimation_Draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkeletonAnimation_Collision.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkeletonAnimation_Hooks.cpp
)
