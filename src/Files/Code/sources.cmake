list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Code_Error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code_Value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code_Operators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code_Convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VM_Exec.cpp
  # Kept here so the value task does not edit the lists of the folders it
  # shares: the comparison of values and the maths epsilon.
  ${CMAKE_CURRENT_LIST_DIR}/../Support/Support_Data_Structures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Function/Function_Math.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Code_Function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code_Main.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VM_Load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VM_Listing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VM_SourceLine.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Code_VariableList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code_InstanceBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code_Instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code_InstanceIdMap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code_InstanceGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code_InstanceCollision.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code_InstanceAssets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code_Variable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Code_Collector.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Code_Constant.cpp
)
list(APPEND QUILL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/VM_ExecRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VM_ExecOperators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VM_ExecVariables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VM_ExecDebug.cpp
)
