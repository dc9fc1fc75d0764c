# Grids and their path searches, checked against networkx (grid_oracle.py).
quill_add_test(test_motion_grid LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Motion_Grid.cpp)
# The free-space planners and the mp_* natives over a real start-up.
quill_add_test(test_motion_main LABEL sub2
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Motion_Main.cpp
  LIBS assetwriter)
