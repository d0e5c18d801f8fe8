# Runs the layer check on a fixture tree, as the build runs it on src/, and
# checks how it ends. A tree with a file `expected_errors` must fail and name
# exactly the includes listed there, one a line, in their order; a tree
# without it must pass.
#   cmake -DCHECK=<cmake/check_layers.cmake> -DTREE=<fixture tree> -P run_check.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${TREE} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)

# The wrong includes the check names: its message lines "src/<file>: ...".
string(REPLACE ";" "\\;" out_escaped "${out}")
string(REPLACE "\n" ";" lines "${out_escaped}")
set(named "")
foreach(line ${lines})
  if(line MATCHES "^[ \t]*(src/.*)$")
    list(APPEND named "${CMAKE_MATCH_1}")
  endif()
endforeach()

if(EXISTS ${TREE}/expected_errors)
  file(STRINGS ${TREE}/expected_errors expected)
  if(status EQUAL 0)
    message(FATAL_ERROR "The layer check passed ${TREE}, which includes against the layer order:\n${out}")
  endif()
else()
  set(expected "")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The layer check failed on ${TREE}, which keeps the layer order:\n${out}")
  endif()
endif()
if(NOT named STREQUAL expected)
  string(REPLACE ";" "\n  " named_text "${named}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR "The layer check on ${TREE} named\n  ${named_text}\nand should have named\n  ${expected_text}\n"
                      "Its output:\n${out}")
endif()
