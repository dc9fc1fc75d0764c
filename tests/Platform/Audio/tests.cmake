quill_add_test(test_audio_fake LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_AudioFake.cpp)
# Sound file images on the test back end, and the same table on the OpenAL
# back end (freealut, on OpenAL's null output), whose figures it states.
quill_add_test(test_sound_images LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_SoundImages.cpp)
if(QUILL_REAL_PLATFORM AND NOT QUILL_TSAN)
  set(layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM layers platform_audio_test)
  add_executable(test_sound_images_real ${CMAKE_CURRENT_LIST_DIR}/test_SoundImages.cpp)
  target_link_libraries(test_sound_images_real PRIVATE GTest::gtest_main quill ${layers} platform_audio_real)
  gtest_discover_tests(test_sound_images_real DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT} DISCOVERY_TIMEOUT ${QUILL_TEST_DISCOVERY_TIMEOUT}
    PROPERTIES LABELS sub7 ENVIRONMENT "ALSOFT_DRIVERS=null" TEST_PREFIX "test_sound_images_real.")
endif()
