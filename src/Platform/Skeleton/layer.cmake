# The skeleton kit: pure computation over json-c, one implementation for the
# program and the tests.
if(NOT TARGET PkgConfig::JSONC)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
endif()
list(APPEND LAYER_SOURCES
  ${base}/Skeleton_Atlas.cpp
  ${base}/Skeleton_Json.cpp
  ${base}/Skeleton_Pose.cpp
  ${base}/Skeleton_Animation.cpp
  ${base}/Skeleton_Bounds.cpp
)
set(LAYER_LIBS PkgConfig::JSONC)
