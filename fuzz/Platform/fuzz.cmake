# The skeleton kit's two readers over arbitrary texts; what reads is posed,
# animated, mixed and hit-tested.
quill_add_fuzz(fuzz_skeleton_atlas SOURCES ${CMAKE_CURRENT_LIST_DIR}/Skeleton/fuzz_skeleton_atlas.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/Skeleton/atlas_corpus SECONDS 20)
quill_add_fuzz(fuzz_skeleton_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/Skeleton/fuzz_skeleton_json.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/Skeleton/json_corpus SECONDS 20)
# The kit is a library of its own: it carries the coverage instrumentation
# too, so the fuzzers steer by the readers' branches.
target_compile_options(platform_skeleton PRIVATE -fsanitize=fuzzer-no-link)
target_link_options(platform_skeleton INTERFACE -fsanitize=fuzzer-no-link)
# Short HLSL texts through the gl back end's translator, both stages.
if(TARGET platform_graphics_hlsl)
  quill_add_fuzz(fuzz_hlsl SOURCES ${CMAKE_CURRENT_LIST_DIR}/Graphics/fuzz_hlsl.cpp
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/Graphics/hlsl_corpus SECONDS 20 LIBS platform_graphics_hlsl)
  target_compile_options(platform_graphics_hlsl PRIVATE -fsanitize=fuzzer-no-link)
  target_link_options(platform_graphics_hlsl INTERFACE -fsanitize=fuzzer-no-link)
endif()
