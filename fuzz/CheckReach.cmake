# Runs a libFuzzer program once over one seed and checks, from the functions
# libFuzzer reports covered, that it reached SYMBOL and none of AVOIDS.
# Inputs: FUZZER, SEED, SYMBOL, AVOIDS (comma-separated, may be empty), WORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SEED} DESTINATION ${WORK})
execute_process(
  COMMAND ${FUZZER} -runs=0 -print_coverage=1 -rss_limit_mb=2048 ${WORK}
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${rc}) on ${SEED}:\n${out}")
endif()
# A covered function's line: "COVERED_FUNC: hits: N edges: a/b <name>(<args>) <file>:<line>"
# (no argument list for a C function); the name may carry its namespace.
function(covered name result)
  string(REGEX MATCH "COVERED_FUNC: hits: [1-9][0-9]* edges: [0-9]+/[0-9]+[^\n]*[ :]${name}[( ]" hit "${out}")
  set(${result} "${hit}" PARENT_SCOPE)
endfunction()
covered(${SYMBOL} hit)
if(NOT hit)
  message(FATAL_ERROR "${FUZZER} did not reach ${SYMBOL} on ${SEED}")
endif()
string(REPLACE "," ";" avoids "${AVOIDS}")
foreach(other IN LISTS avoids)
  covered(${other} hit)
  if(hit)
    message(FATAL_ERROR "${FUZZER} reached ${other} on ${SEED}; it is not the reader it is named for")
  endif()
endforeach()
message(STATUS "${FUZZER} reached ${SYMBOL} on ${SEED}")
