list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/LoadSaveFOpen.cpp
  # The emulated file sits in a folder of its own above Files/Buffer and the sandbox.
  ${CMAKE_CURRENT_LIST_DIR}/FOpen/FOpenFile.cpp
  # IniFile lives in Files/Base; it is listed here so that folder's list stays with its owner.
  ${CMAKE_CURRENT_LIST_DIR}/../Base/IniFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IO_Main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IO_Record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IO_VirtualKeys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Gamepad_Class.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function/Gamepad_Functions.cpp
)
