# The asset writer's text description format.
quill_add_fuzz_target(fuzz_description SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_Description.cpp LIBS assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/description_corpus SECONDS 15
  REACHES ParseDescription)
