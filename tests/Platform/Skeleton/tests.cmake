# The skeleton kit against its Python model (skeleton_model.py) and the
# fixture texts beside it.
quill_add_test(test_skeleton_kit LABEL sub5
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Skeleton_Data.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_Skeleton_Pose.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_Skeleton_Animation.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_Skeleton_Faults.cpp)
