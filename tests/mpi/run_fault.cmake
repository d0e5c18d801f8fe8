# Runs the program under mpirun on a run that must end early, in a fresh work
# folder, and checks how it ends: the exit status, the console (standard
# output) and standard error against regular expressions, and that no
# report is left looking complete.
#   -DMPIRUN=<mpirun> -DRANKS=<r> -DORBA=<program> -DWORK=<work folder>
#   -DINPUT=<input file> -DSTATUS=<expected exit status> -DARGS=<arguments, ;-separated>
#   [-DTABLES=<files copied into the work folder first, ;-separated>]
#   [-DCONSOLE=<regex the console must match>] [-DERRORS=<regex standard error must match>]
#   [-DFAULT_RANK=<rank whose first history stops, through ORBA_MPI_TEST_OVERFLOW_RANK>]
#   [-DNOTHING_WRITTEN=ON: the folder must hold the input alone afterwards]
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${INPUT} ${WORK}/input)
foreach(t ${TABLES})
  file(COPY ${t} DESTINATION ${WORK})
endforeach()
set(env "")
if(DEFINED FAULT_RANK)
  set(env -x ORBA_MPI_TEST_OVERFLOW_RANK=${FAULT_RANK})
endif()
execute_process(COMMAND ${MPIRUN} --oversubscribe --allow-run-as-root --bind-to none -np ${RANKS} ${env} ${ORBA} ${ARGS}
                WORKING_DIRECTORY ${WORK}
                INPUT_FILE /dev/null
                OUTPUT_FILE ${WORK}/console.txt
                ERROR_FILE ${WORK}/stderr.txt
                RESULT_VARIABLE status)
file(READ ${WORK}/console.txt console)
file(READ ${WORK}/stderr.txt errors)
set(shown "console:\n${console}\nstandard error:\n${errors}")
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${shown}")
endif()
if(DEFINED CONSOLE AND NOT console MATCHES "${CONSOLE}")
  message(FATAL_ERROR "the console does not show '${CONSOLE}'\n${shown}")
endif()
if(DEFINED ERRORS AND NOT errors MATCHES "${ERRORS}")
  message(FATAL_ERROR "standard error does not show '${ERRORS}'\n${shown}")
endif()
if(EXISTS ${WORK}/results.json)
  file(READ ${WORK}/results.json results)
  if(NOT results MATCHES "\"complete\": false")
    message(FATAL_ERROR "results.json of a run that stopped does not say \"complete\": false\n${results}")
  endif()
endif()
if(NOTHING_WRITTEN)
  file(GLOB left RELATIVE ${WORK} ${WORK}/*)
  list(REMOVE_ITEM left input console.txt stderr.txt)
  if(left)
    message(FATAL_ERROR "a refused run left files: ${left}")
  endif()
  if(NOT console STREQUAL "")
    message(FATAL_ERROR "a refused run wrote on the console:\n${console}")
  endif()
endif()
