# Installs the build into a fresh prefix and checks that what it installs
# works from there, away from the source and build trees:
# - P/bin/orba gives its version, and runs the default example (on the
#   example's committed table) in a folder of its own;
# - P/bin/orba-plot, started by its own first line, draws that run;
# - P/share/doc/orba holds the README, read.me and the user guide, and every
#   file of docs/ that they name;
# - with -DPYTHON=<interpreter> -DPYTHON_DIR=<folder under the prefix> (a
#   build with the Python module), the package orba in P/PYTHON_DIR, which
#   that interpreter imports from there and runs the default example with.
#   cmake -DBUILD=<build folder> -DSOURCE=<source tree> -DWORK=<scratch folder>
#         [-DPYTHON=... -DPYTHON_DIR=...] -P check_install.cmake
cmake_minimum_required(VERSION 3.25)

set(prefix ${WORK}/prefix)
set(run ${WORK}/run)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${run})
set(errors "")

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${prefix} failed (${status}):\n${out}")
endif()

set(doc ${prefix}/share/doc/orba)
foreach(file bin/orba bin/orba-plot share/doc/orba/README.md share/doc/orba/read.me
        share/doc/orba/docs/user-guide.md)
  if(NOT EXISTS ${prefix}/${file})
    string(APPEND errors "  ${file} is not installed\n")
  endif()
endforeach()
# Each file of docs/ that a text names (a link, a picture, a name in the
# text) is installed beside it.
foreach(text README.md read.me docs/user-guide.md)
  if(NOT EXISTS ${doc}/${text})
    continue()
  endif()
  file(READ ${doc}/${text} content)
  string(REGEX MATCHALL "docs/[A-Za-z0-9_.-]+\\.(md|png|svg)" named "${content}")
  list(REMOVE_DUPLICATES named)
  foreach(name ${named})
    if(NOT EXISTS ${doc}/${name})
      string(APPEND errors "  ${name}, which ${text} names, is not installed\n")
    endif()
  endforeach()
endforeach()

execute_process(COMMAND ${prefix}/bin/orba --version
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "^orba [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  string(APPEND errors "  bin/orba --version ended with status ${status}, printing:\n${out}\n")
endif()

file(COPY ${SOURCE}/examples/default/input ${SOURCE}/examples/default/golden/2655_2655.0 DESTINATION ${run})
execute_process(COMMAND ${prefix}/bin/orba input WORKING_DIRECTORY ${run} INPUT_FILE /dev/null
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT EXISTS ${run}/results.json)
  string(APPEND errors "  bin/orba on examples/default ended with status ${status}, printing:\n${out}\n")
else()
  execute_process(COMMAND ${prefix}/bin/orba-plot ${run}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT EXISTS ${run}/efficiency.png)
    string(APPEND errors "  bin/orba-plot on that run ended with status ${status}, printing:\n${out}\n")
  endif()
endif()

if(DEFINED PYTHON)
  set(py_run ${WORK}/python-run)
  file(MAKE_DIRECTORY ${py_run})
  file(COPY ${SOURCE}/examples/default/golden/2655_2655.0 DESTINATION ${py_run})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${prefix}/${PYTHON_DIR} ${PYTHON} -c
            "import orba, sys; r = orba.run(orba.Input.from_file(sys.argv[1]), threads=1, workdir=sys.argv[2]); \
print(orba.__file__, r.complete, len(r.E0_MeV))"
            ${SOURCE}/examples/default/input ${py_run}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^${prefix}/${PYTHON_DIR}/orba/__init__.py True 3\n$")
    string(APPEND errors "  the module orba of ${prefix}/${PYTHON_DIR}, run by ${PYTHON}, ended with status ${status}, "
                         "printing:\n${out}\n")
  endif()
endif()

if(errors)
  message(FATAL_ERROR "The install into ${prefix}:\n${errors}")
endif()
