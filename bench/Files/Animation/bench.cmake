# Skeleton sprites: instances posed and drawn for a second (30 frames)
# through CSprite::Draw on the recording device, beside the kit's own update
# of the same skeletons (animation, world transform, bounds) alone.
quill_add_bench(bench_skeleton_sprite SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_SkeletonAnimation.cpp
  LIBS quill assetwriter)
target_compile_definitions(bench_skeleton_sprite PRIVATE QUILL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
