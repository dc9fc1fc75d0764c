quill_add_test(test_assetwriter LABEL tools
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_AssetWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/test_DescriptionParser.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_DescriptionAssets.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_ByteCodeAssembler.cpp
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

# The layers at link level: no object of the engine library built from Files/
# or Platform/ needs a symbol that only the entry (Win32/) or start-up (Top/)
# defines. The object list is written at generate time; the objects are the
# library's own, built with it.
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/quill_objects.txt
  CONTENT "$<JOIN:$<TARGET_OBJECTS:quill>,\n>\n")
add_test(NAME link_layers
  COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/checks/check_link_layers.py ${CMAKE_NM}
          ${CMAKE_CURRENT_BINARY_DIR}/quill_objects.txt)
add_test(NAME link_layers_selftest
  COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/checks/check_link_layers.py --self-test ${CMAKE_NM}
          ${CMAKE_CXX_COMPILER})
set_tests_properties(link_layers link_layers_selftest PROPERTIES LABELS tools)
