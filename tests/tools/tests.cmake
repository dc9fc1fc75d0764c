quill_add_test(test_assetwriter LABEL tools
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_AssetWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/BlockReader.cpp
  LIBS assetwriter)
