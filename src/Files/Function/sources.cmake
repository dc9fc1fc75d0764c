# The type, array, random, maths and string built-ins.
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Function_Math.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_String.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Instance.cpp
)
# The ds_* built-ins.
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Function_Data_Structures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Data_Structures_Map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Data_Structures_Grid.cpp
)
# Files/Code's list also names Function_Math.cpp (it held the maths epsilon
# before this folder had a list of its own); one copy is built.
list(REMOVE_DUPLICATES QUILL_SOURCES)
# The file built-ins; JSON through json-c.
find_package(PkgConfig REQUIRED)
pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Function_File.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_File_Ini.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_File_Json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_File_JsonRead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_File_Net.cpp
)
list(APPEND QUILL_LIBRARIES PkgConfig::JSONC)
# The graphics family.
list(APPEND QUILL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Function_Graphics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Graphics_Draw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Graphics_Texture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Graphics_Sprite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Graphics_Display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Graphics_Tile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Graphics_Surface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Graphics_Skeleton.cpp)
# The 3D family.
list(APPEND QUILL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Function_D3D.cpp)
# Secure map files (ds_map_secure_save, ds_map_secure_load).
list(APPEND QUILL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Function_DsMapSecure.cpp)
# The miscellaneous built-ins and the dates.
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Function_Misc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Date.cpp
)
# The resource built-ins (sprites, backgrounds, sounds, fonts, scripts,
# paths, timelines, objects, rooms, assets).
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Function_Resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Resource_Sprite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Resource_Path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Resource_Object.cpp
)
# The interaction family, with the direct keyboard, mouse-button, joystick
# and waiting natives beside it.
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Function_Interaction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Interaction_Direct.cpp
)
# The OS back ends of the platform-service built-ins.
list(APPEND QUILL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Platform_Services.cpp)
# The platform-service family: its registration, its two halves, the stub
# families and the achievement cache.
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Zuzu_Functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Zuzu_Functions_Services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Zuzu_Functions_System.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Zuzu_Functions_Stubs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Zuzu_Functions_Achievements.cpp
)
# The physics built-ins.
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Function_Physics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Physics_Joint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Physics_Particle.cpp
)
# The network built-ins.
list(APPEND QUILL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Function_Network.cpp)
# The particle and effect built-ins.
list(APPEND QUILL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Function_Particle.cpp)
# The action library.
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Function_Action.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Action_Game.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Function_Action_Draw.cpp
)
# The in-app purchase built-ins and their bridge (records, reply queue and
# store hooks in Files/IAP).
list(APPEND QUILL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Function_IAP.cpp)
