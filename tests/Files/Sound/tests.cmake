# The real-sound programs render through the library's wave writer in real
# time, so each runs alone (RUN_SERIAL): a loaded machine starves the mixer.
quill_add_test(test_audio_assets LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Audio_Assets.cpp
  LIBS assetwriter)
quill_add_test(test_audio_voices TSAN LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Audio_Voices.cpp
  LIBS assetwriter)
quill_add_test(test_audio_emitters LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Audio_Emitters.cpp
  LIBS assetwriter)
quill_add_test(test_audio_startup LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Audio_Startup.cpp
  LIBS assetwriter)
quill_add_test(test_audio_groups TSAN LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Audio_Groups.cpp
  LIBS assetwriter)
quill_add_test(test_audio_buffer_sounds TSAN LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Audio_BufferSounds.cpp
  LIBS assetwriter)
quill_add_test(test_audio_recording LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Audio_Recording.cpp
  LIBS assetwriter)

# Real sound: the OpenAL back end with the other layers' test back ends, its
# output the library's wave writer, measured by numpy. The interpreter is the
# system's, where the bootstrap installs numpy.
if(QUILL_REAL_PLATFORM)
  find_program(QUILL_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  set(layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM layers platform_audio_test)
  add_executable(test_audio_real_sound ${CMAKE_CURRENT_LIST_DIR}/test_Audio_RealSound.cpp)
  target_include_directories(test_audio_real_sound PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_audio_real_sound PRIVATE assetwriter GTest::gtest_main quill ${layers}
    platform_audio_real)
  set(wave_dir ${CMAKE_CURRENT_BINARY_DIR}/real-sound)
  file(MAKE_DIRECTORY ${wave_dir})
  file(WRITE ${wave_dir}/alsoft.conf
    "[general]\nsample-type=int16\nfrequency=44100\nchannels=stereo\n[wave]\nfile=${wave_dir}/out.wav\n")
  # One ctest entry: the program holds one test, the whole run.
  add_test(NAME test_audio_real_sound COMMAND test_audio_real_sound)
  set_tests_properties(test_audio_real_sound PROPERTIES LABELS sub7 RUN_SERIAL TRUE TIMEOUT 60
    ENVIRONMENT "QUILL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUILL_PYTHON=${QUILL_SYSTEM_PYTHON};QUILL_WAVE_OUT=${wave_dir}/out.wav;ALSOFT_CONF=${wave_dir}/alsoft.conf;ALSOFT_DRIVERS=wave")
endif()

# Real recording: the OpenAL back end capturing through a PulseAudio server
# the test starts with a null sink (skipped where none can be started).
if(QUILL_REAL_PLATFORM)
  set(layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM layers platform_audio_test)
  add_executable(test_audio_real_recording ${CMAKE_CURRENT_LIST_DIR}/test_Audio_RealRecording.cpp)
  target_include_directories(test_audio_real_recording PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_audio_real_recording PRIVATE assetwriter GTest::gtest_main quill ${layers}
    platform_audio_real)
  add_test(NAME test_audio_real_recording COMMAND test_audio_real_recording)
  set_tests_properties(test_audio_real_recording PROPERTIES LABELS sub7 RUN_SERIAL TRUE TIMEOUT 60
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]" ENVIRONMENT "ALSOFT_DRIVERS=pulse")
endif()

# Ogg decoding, streaming channels and sync groups: worker threads, so also
# under ThreadSanitizer.
quill_add_test(test_audio_ogg LABEL sub7 TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Audio_Ogg.cpp
  LIBS assetwriter)
quill_add_test(test_audio_ogg_sync LABEL sub7 TSAN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Audio_OggSync.cpp
  LIBS assetwriter)

# Real streaming: Ogg kinds, a looping stream and a sync group on the OpenAL
# back end under the wave writer, measured by numpy (as the real-sound test).
if(QUILL_REAL_PLATFORM)
  set(layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM layers platform_audio_test)
  add_executable(test_audio_real_stream ${CMAKE_CURRENT_LIST_DIR}/test_Audio_RealStream.cpp)
  target_include_directories(test_audio_real_stream PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_audio_real_stream PRIVATE assetwriter GTest::gtest_main quill ${layers}
    platform_audio_real)
  set(stream_dir ${CMAKE_CURRENT_BINARY_DIR}/real-stream)
  file(MAKE_DIRECTORY ${stream_dir})
  file(WRITE ${stream_dir}/alsoft.conf
    "[general]\nsample-type=int16\nfrequency=44100\nchannels=stereo\n[wave]\nfile=${stream_dir}/out.wav\n")
  add_test(NAME test_audio_real_stream COMMAND test_audio_real_stream)
  set_tests_properties(test_audio_real_stream PROPERTIES LABELS sub7 RUN_SERIAL TRUE TIMEOUT 120
    ENVIRONMENT "QUILL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUILL_PYTHON=${QUILL_SYSTEM_PYTHON};QUILL_WAVE_OUT=${stream_dir}/out.wav;ALSOFT_CONF=${stream_dir}/alsoft.conf;ALSOFT_DRIVERS=wave")
endif()

# The sound built-ins called by name in a booted game, and their registration
# against the golden list (sound_builtins.golden).
quill_add_test(test_audio_functions LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Audio_Functions.cpp
  LIBS assetwriter)

# MCI music and CD audio on the Music layer's test back end.
quill_add_test(test_sound_mci LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sound_MCI.cpp)

# Real music: the Music layer's audio back end over the OpenAL back end under
# the wave writer, measured by numpy (as the real-sound test).
if(QUILL_REAL_PLATFORM)
  set(layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM layers platform_audio_test platform_music_test)
  add_executable(test_sound_mci_real ${CMAKE_CURRENT_LIST_DIR}/test_Sound_MCIReal.cpp)
  target_include_directories(test_sound_mci_real PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_sound_mci_real PRIVATE GTest::gtest_main quill platform_music_real ${layers}
    platform_audio_real)
  set(music_dir ${CMAKE_CURRENT_BINARY_DIR}/real-music)
  file(MAKE_DIRECTORY ${music_dir})
  file(WRITE ${music_dir}/alsoft.conf
    "[general]\nsample-type=int16\nfrequency=44100\nchannels=stereo\n[wave]\nfile=${music_dir}/out.wav\n")
  add_test(NAME test_sound_mci_real COMMAND test_sound_mci_real)
  set_tests_properties(test_sound_mci_real PROPERTIES LABELS sub7 RUN_SERIAL TRUE TIMEOUT 60
    ENVIRONMENT "QUILL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUILL_PYTHON=${QUILL_SYSTEM_PYTHON};QUILL_WAVE_OUT=${music_dir}/out.wav;ALSOFT_CONF=${music_dir}/alsoft.conf;ALSOFT_DRIVERS=wave")
endif()

# The legacy sound system (new-audio switch clear) on the test back end.
quill_add_test(test_sound_legacy LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sound_Legacy.cpp
  LIBS assetwriter)

# Real legacy sound: sound_volume under the wave writer (as the real-sound
# test), measured by numpy.
if(QUILL_REAL_PLATFORM)
  set(layers ${QUILL_TEST_LAYERS})
  list(REMOVE_ITEM layers platform_audio_test)
  add_executable(test_sound_real_legacy ${CMAKE_CURRENT_LIST_DIR}/test_Sound_RealLegacy.cpp)
  target_include_directories(test_sound_real_legacy PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_sound_real_legacy PRIVATE assetwriter GTest::gtest_main quill ${layers}
    platform_audio_real)
  set(legacy_dir ${CMAKE_CURRENT_BINARY_DIR}/real-legacy)
  file(MAKE_DIRECTORY ${legacy_dir})
  file(WRITE ${legacy_dir}/alsoft.conf
    "[general]\nsample-type=int16\nfrequency=44100\nchannels=stereo\n[wave]\nfile=${legacy_dir}/out.wav\n")
  add_test(NAME test_sound_real_legacy COMMAND test_sound_real_legacy)
  set_tests_properties(test_sound_real_legacy PROPERTIES LABELS sub7 RUN_SERIAL TRUE TIMEOUT 60
    ENVIRONMENT "QUILL_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUILL_PYTHON=${QUILL_SYSTEM_PYTHON};QUILL_WAVE_OUT=${legacy_dir}/out.wav;ALSOFT_CONF=${legacy_dir}/alsoft.conf;ALSOFT_DRIVERS=wave")
endif()
quill_add_test(test_sound_legacy_run LABEL sub7
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Sound_LegacyRun.cpp
  LIBS assetwriter)
