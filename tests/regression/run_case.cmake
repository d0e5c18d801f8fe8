# Runs the program on one case folder in a fresh work folder and compares every
# file of the case's golden/ folder with what the run wrote. The actual files
# stay in the work folder; a difference is shown as a diff.
#   -DORBA=<program> -DCASE=<case folder> -DWORK=<work folder>
#   [-DTHREADS=<n>] [-DSOURCE=<source tree>] [-DTABLES=<list of tables>]
# The case may hold "args" (the command-line arguments, one a line), "status"
# (the expected exit status, 0 when absent), "tables" (files of the source
# tree, one a line, copied into the work folder first: cross-section tables
# the run reuses instead of building them; the golden console is then taken
# without the output of the table build) and "threads" (the thread counts
# of the parallel mode to run it with, each against the same golden files;
# THREADS is one of them, given to the program as -j THREADS). The console
# output is compared as golden/console.txt when that file exists. With
# MPIRUN and RANKS the program runs under mpirun on RANKS ranks (of the MPI
# build), against the same golden files; the ranks are not bound to a core
# each, so that their threads spread over the cores.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB inputs LIST_DIRECTORIES false ${CASE}/*)
foreach(f ${inputs})
  get_filename_component(n ${f} NAME)
  if(NOT n MATCHES "^(args|status|tables|threads)$")
    file(COPY ${f} DESTINATION ${WORK})
  endif()
endforeach()
# TABLES: a list of the same form kept outside the case folder (the examples
# are folders for users, and keep none).
if(NOT DEFINED TABLES AND EXISTS ${CASE}/tables)
  set(TABLES ${CASE}/tables)
endif()
if(DEFINED TABLES)
  file(STRINGS ${TABLES} tables)
  foreach(t ${tables})
    file(COPY ${SOURCE}/${t} DESTINATION ${WORK})
  endforeach()
endif()

set(args "input")
if(EXISTS ${CASE}/args)
  file(STRINGS ${CASE}/args args)
endif()
if(DEFINED THREADS)
  list(PREPEND args "-j" "${THREADS}")
endif()
# The console is a file here: the progress line of every history is asked
# for, the record the golden consoles hold (by default a file gets one a
# second).
list(PREPEND args "--progress" "every")
set(expected_status 0)
if(EXISTS ${CASE}/status)
  file(STRINGS ${CASE}/status expected_status)
endif()

set(launcher "")
if(DEFINED RANKS)
  set(launcher ${MPIRUN} --oversubscribe --allow-run-as-root --bind-to none -np ${RANKS})
endif()
execute_process(COMMAND ${launcher} ${ORBA} ${args}
                WORKING_DIRECTORY ${WORK}
                INPUT_FILE /dev/null
                OUTPUT_FILE ${WORK}/console.txt
                RESULT_VARIABLE status)
if(NOT status STREQUAL expected_status)
  file(READ ${WORK}/console.txt console)
  message(FATAL_ERROR "exit status ${status}, expected ${expected_status}\n${console}")
endif()

# A case given its tables is compared with golden files that may come from a
# run that built them. Only the traces of the build differ, and they are left
# out of the comparison: the blocks the build prints on the console (per table
# a title, the interaction line and the progress of its energies), and the
# log lines of tables found and checked, which a reusing run writes once more
# for each table a building run wrote itself. Every other line must be the
# same.
if(DEFINED TABLES)
  set(title "            (LNS|Burenkov) F\\(t1/2\\) function\n\n INTERACTION[^\n]*\n")
  set(progress "[.]*(\nlow energies were treated\\.\n[^\n]*)?\n")
  set(table_traces_console.txt "\n?${title}${progress}")
  set(table_traces_inform.txt "  File [^ \n]+ exists already! Check: OK\n")
endif()

file(GLOB expected LIST_DIRECTORIES false ${CASE}/golden/*)
set(failed "")
foreach(g ${expected})
  get_filename_component(n ${g} NAME)
  if(NOT EXISTS ${WORK}/${n})
    list(APPEND failed ${n})
    message("missing output file: ${n}")
    continue()
  endif()
  set(a ${WORK}/${n})
  if(DEFINED table_traces_${n})
    foreach(side golden actual)
      if(side STREQUAL "golden")
        file(READ ${g} text)
      else()
        file(READ ${a} text)
      endif()
      string(REGEX REPLACE "${table_traces_${n}}" "" text "${text}")
      file(WRITE ${WORK}/${n}.${side}-without-table-traces "${text}")
    endforeach()
    set(g ${WORK}/${n}.golden-without-table-traces)
    set(a ${WORK}/${n}.actual-without-table-traces)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${g} ${a} RESULT_VARIABLE differs)
  if(differs)
    list(APPEND failed ${n})
    execute_process(COMMAND diff -u ${g} ${a} OUTPUT_VARIABLE d)
    message("${n} differs from golden:\n${d}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "files differing from golden: ${failed} (actual files in ${WORK})")
endif()
