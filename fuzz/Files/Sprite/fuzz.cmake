# Vector sprite data (".zzs" files, SPRT kind-1 entries) parsed into a sprite
# on the recording device and its frames drawn, with and without fringes.
# Seeds: files of tests/Files/Sprite/sprite_vector_oracle.py (versions 4-6,
# masks, every bitmap type, the clip scene).
quill_add_fuzz_target(fuzz_sprite_vector SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_sprite_vector.cpp LIBS quill
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/vector_corpus REACHES CSprite::LoadVector)
