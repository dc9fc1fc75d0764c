quill_add_fuzz_target(fuzz_audio_group_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_AudioGroupFile.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/groupfile-corpus
  LIBS quill assetwriter
  REACHES AudioGroup_LoadImage)

# The Ogg memory readers (header reader and whole-sound decoder) over
# arbitrary bytes; seeds are tiny oggenc files (mono, stereo, three channels).
quill_add_fuzz_target(fuzz_ogg SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_ogg.cpp LIBS quill
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/ogg_corpus SECONDS 20
  REACHES COggAudio::DecompressOgg)
# Sound file images (WAV, AU) as a new-audio game prepares them, and streamed
# Ogg files read by path and decoded by a streaming channel.
quill_add_fuzz_target(fuzz_sound_image SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_sound_image.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/sound_image_corpus REACHES SoundImage_Check)
quill_add_fuzz_target(fuzz_ogg_stream SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_ogg_stream.cpp LIBS quill
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/ogg_corpus REACHES SOggChannel::Open)
