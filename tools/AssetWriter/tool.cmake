# The asset-block writer: a library that tests and the game's build use, and its command-line front end.
set(ASSETWRITER_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(assetwriter STATIC
  ${ASSETWRITER_DIR}/AssetWriter.cpp
  ${ASSETWRITER_DIR}/BlockImage.cpp
  ${ASSETWRITER_DIR}/StringChunk.cpp
  ${ASSETWRITER_DIR}/HeaderChunk.cpp
  ${ASSETWRITER_DIR}/ActionList.cpp
  ${ASSETWRITER_DIR}/ObjectChunk.cpp
  ${ASSETWRITER_DIR}/OptionsChunk.cpp
  ${ASSETWRITER_DIR}/ScriptChunk.cpp
  ${ASSETWRITER_DIR}/TimelineChunk.cpp
  ${ASSETWRITER_DIR}/RoomChunk.cpp
  ${ASSETWRITER_DIR}/RoomLayers.cpp
  ${ASSETWRITER_DIR}/TextureChunk.cpp
  ${ASSETWRITER_DIR}/SpriteChunk.cpp
  ${ASSETWRITER_DIR}/VectorData.cpp
  ${ASSETWRITER_DIR}/BackgroundChunk.cpp
  ${ASSETWRITER_DIR}/SoundChunk.cpp
  ${ASSETWRITER_DIR}/AudioGroupChunk.cpp
  ${ASSETWRITER_DIR}/FontChunk.cpp
  ${ASSETWRITER_DIR}/ExtensionChunk.cpp
  ${ASSETWRITER_DIR}/PathChunk.cpp
  ${ASSETWRITER_DIR}/ShaderChunk.cpp
  ${ASSETWRITER_DIR}/GraphicChunks.cpp
  ${ASSETWRITER_DIR}/PngPixels.cpp
  ${ASSETWRITER_DIR}/ByteCodeAssembler.cpp
  ${ASSETWRITER_DIR}/CodeChunk.cpp)
target_include_directories(assetwriter PUBLIC ${ASSETWRITER_DIR})
# The engine's header-only text transform of skeleton entries.
target_include_directories(assetwriter PRIVATE ${ASSETWRITER_DIR}/../../src)
target_sources(assetwriter PRIVATE ${ASSETWRITER_DIR}/DescriptionParser.cpp ${ASSETWRITER_DIR}/DescriptionAssets.cpp)
# PNG images are inflated to read sprite masks from their alpha.
target_link_libraries(assetwriter PRIVATE ZLIB::ZLIB)

add_executable(quill-assetwriter ${ASSETWRITER_DIR}/AssetWriterMain.cpp)
target_link_libraries(quill-assetwriter PRIVATE assetwriter)
