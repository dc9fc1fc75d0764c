# The audio benchmark runs on the OpenAL back end (its null driver), with the
# other layers' test back ends.
if(QUILL_REAL_PLATFORM)
  set(layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM layers platform_audio_test)
  add_executable(bench_audio ${CMAKE_CURRENT_LIST_DIR}/bench_audio.cpp)
  target_link_libraries(bench_audio PRIVATE quill assetwriter ${layers} platform_audio_real benchmark::benchmark)
  add_dependencies(bench bench_audio)
  set_property(GLOBAL APPEND PROPERTY QUILL_BENCH_PROGRAMS bench_audio)
endif()

# Ogg decoding and sync-group mixing, on the test back ends.
quill_add_bench(bench_ogg SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_ogg.cpp LIBS quill)
