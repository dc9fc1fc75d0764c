# Image decoders and the PNG writer, over Debian's libpng, libjpeg and giflib.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Image_PNG.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Image_JPEG.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Image_GIF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Image_DDS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Win32/TexturesM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Win32/Graphics_FunctionsM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Win32/Graphics_FunctionsM_ReadBack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Win32/VertexFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Win32/ShaderM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Win32/ShaderM_Functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphicsRecorder.cpp
)
list(APPEND QUILL_LIBRARIES PNG::PNG JPEG::JPEG GIF::GIF)
