quill_add_test(test_assetwriter LABEL tools
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_AssetWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/test_DescriptionParser.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BlockReader.cpp
  LIBS assetwriter)
if(TARGET test_assetwriter)
  target_compile_definitions(test_assetwriter PRIVATE QUILL_ASSETWRITER_EXE="$<TARGET_FILE:quill-assetwriter>")
  add_dependencies(test_assetwriter quill-assetwriter)
endif()

# The include structure: Files/ never reaches up to start-up or the entry,
# the loader's header stays with start-up and the frame loop, and no two
# folders include each other, directly or round a loop.
add_test(NAME include_graph
  COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/checks/check_include_graph.py ${PROJECT_SOURCE_DIR}/src)
set_tests_properties(include_graph PROPERTIES LABELS tools)
