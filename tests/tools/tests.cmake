quill_add_test(test_assetwriter LABEL tools
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_AssetWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/test_DescriptionParser.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BlockReader.cpp
  LIBS assetwriter)
if(TARGET test_assetwriter)
  target_compile_definitions(test_assetwriter PRIVATE QUILL_ASSETWRITER_EXE="$<TARGET_FILE:quill-assetwriter>")
  add_dependencies(test_assetwriter quill-assetwriter)
endif()
