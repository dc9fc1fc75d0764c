# The physics world beside raw Box2D doing the same work, as ratios.
quill_add_bench(bench_physics SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_physics.cpp LIBS quill assetwriter)
# A chain of revolute joints beside raw Box2D, as a ratio.
quill_add_bench(bench_physics_joints SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_physics_joints.cpp LIBS quill assetwriter)
