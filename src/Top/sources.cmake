list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Quillon.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_Startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_Physics.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_Extensions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_Http.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_Network.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_Store.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_Constants.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_GlobalVariables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_Debug.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_Debugger.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_Dialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_Skeleton.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_VertexBuffers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_Vector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_Interpreter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_ScriptObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_PlatformServices.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_IAP.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Quillon_D3D.cpp
)
