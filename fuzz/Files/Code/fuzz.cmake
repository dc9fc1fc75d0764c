quill_add_fuzz_target(fuzz_value SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_value.cpp
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus_value SECONDS 15 LIBS quill
  REACHES RValue::Deserialise)
# The interpreter over damaged byte code; seeds are bodies from the assembler (test_vm_fuzz_seeds rewrites
# them with QUILL_WRITE_SEEDS=1).
quill_add_fuzz_target(fuzz_vm_exec SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_VM_Exec.cpp LIBS quill assetwriter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/vm_corpus SECONDS 20
  REACHES VM_Execute)
