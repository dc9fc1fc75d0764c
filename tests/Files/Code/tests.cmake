quill_add_test(test_code_value LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Code_Value.cpp)
quill_add_test(test_code_operators LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Code_Operators.cpp)
quill_add_test(test_code_convert LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Code_Convert.cpp)
quill_add_test(test_code_compare LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Code_Compare.cpp)
quill_add_test(test_code_bridge LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Code_Function.cpp ${CMAKE_CURRENT_LIST_DIR}/test_VM_Exec.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_Code_Main.cpp)
quill_add_test(test_code_instance LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Code_Instance.cpp)
quill_add_test(test_code_variable_list LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Code_VariableList.cpp)
quill_add_test(test_code_variable LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Code_Variable.cpp)
quill_add_test(test_code_collector LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Code_Collector.cpp)
quill_add_test(test_code_instance_geometry LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Code_InstanceGeometry.cpp)
quill_add_test(test_code_instance_collision LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Code_InstanceCollision.cpp)
quill_add_test(test_code_constant LABEL sub1
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Code_Constant.cpp)
quill_add_test(test_vm_load LABEL sub19
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_VM_Load.cpp
  LIBS assetwriter)
if(TARGET test_vm_load)
  target_compile_definitions(test_vm_load PRIVATE QUILLRUN_DATA="$<TARGET_FILE:quillrun-data>")
  add_dependencies(test_vm_load quillrun-data)
endif()
quill_add_test(test_vm_listing LABEL sub19
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_VM_Listing.cpp
  LIBS assetwriter)
quill_add_test(test_vm_code_objects LABEL sub19
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_VM_CodeObjects.cpp
  LIBS assetwriter)
if(TARGET test_vm_code_objects)
  target_compile_definitions(test_vm_code_objects PRIVATE QUILLRUN_DATA="$<TARGET_FILE:quillrun-data>")
  add_dependencies(test_vm_code_objects quillrun-data)
endif()
quill_add_test(test_vm_exec_run LABEL sub19
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_VM_ExecRun.cpp
  LIBS assetwriter)
if(TARGET test_vm_exec_run)
  target_compile_definitions(test_vm_exec_run PRIVATE QUILLRUN_DATA="$<TARGET_FILE:quillrun-data>")
  add_dependencies(test_vm_exec_run quillrun-data)
endif()
quill_add_test(test_vm_operators LABEL sub19
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_VM_Operators.cpp
  LIBS assetwriter)
quill_add_test(test_vm_differential LABEL sub19
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_VM_Differential.cpp
  LIBS assetwriter)
quill_add_test(test_vm_fuzz_seeds LABEL sub19
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_VM_FuzzSeeds.cpp
  LIBS assetwriter)
quill_add_test(test_vm_layer LABEL sub19
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_VM_Layer.cpp
  LIBS assetwriter)
