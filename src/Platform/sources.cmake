list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MemoryManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/List.cpp
  # The sound image check the audio back ends and the engine share.
  ${CMAKE_CURRENT_LIST_DIR}/Audio/SoundImage.cpp
)
# Shared libraries by full path (extensions, the store client).
list(APPEND QUILL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/DynamicLibrary.cpp)
