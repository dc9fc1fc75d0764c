# The dialogs: the asynchronous and modal dialogs, the file dialogs.
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/InputQuery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileDialog.cpp
)
# The display orientation beside the debug overlay.
list(APPEND QUILL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Display_Orientation.cpp)
# The call-tree profiler, the frame-timing markers and the debug overlay.
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Profiler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DebugOverlay.cpp
)
# The remote debugger: its transport and commands, and the game-structure reply.
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Debug_NetworkInterface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Debug_GameData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Debug_ReadCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Debug_Writers.cpp
)
