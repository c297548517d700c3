# The whole cycle on the Lazarus project in tests/data/app/lazbuild-cycle, the
# way a Lazarus user goes through it: build it with lazbuild and run it;
# profile it from its .lpi with its package; build it with lazbuild through
# scripts/fpc-profile and run it: the same output, and a measured run that
# tickmeter view shows; clean: every source back byte for byte.
#
# cmake -DTICKMETER=<program> -DLAZBUILD=<lazbuild> -DFPC_PROFILE=<scripts/fpc-profile>
#       -DDATA=<fixture> -DWORK=<scratch dir> -P lazbuild_cycle.cmake

function(fail message)
  message(FATAL_ERROR "${message}")
endfunction()

# run(<output variable> command...): must exit with 0; stdout and stderr together.
function(run outvar)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    fail("${ARGN}: exit ${status}\n${out}\n${err}")
  endif()
  set(${outvar} "${out}${err}" PARENT_SCOPE)
endfunction()

# The SHA-256 of every source file of the tree, one "name digest" line each.
function(source_digests outvar)
  file(GLOB_RECURSE names RELATIVE "${TREE}" "${TREE}/*.pas" "${TREE}/*.lpr" "${TREE}/*.lpi"
       "${TREE}/*.lpk" "${TREE}/*.paY" "${TREE}/*.lpY")
  list(SORT names)
  set(digests "")
  foreach(name IN LISTS names)
    file(SHA256 "${TREE}/${name}" digest)
    string(APPEND digests "${name} ${digest}\n")
  endforeach()
  set(${outvar} "${digests}" PARENT_SCOPE)
endfunction()

set(TREE "${WORK}/tree")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${DATA}/" DESTINATION "${TREE}")
set(LPI "${TREE}/prj/cycle.lpi")
set(EXE "${TREE}/prj/bin/x86_64-linux/cycle")
# Lazarus's configuration of its own; no Lazarus installation takes part in tickmeter's reading.
set(LAZBUILD_RUN ${LAZBUILD} "--pcp=${WORK}/config" --quiet)
set(ISOLATED --lazarus-dir "${WORK}/none" --lazarus-config "${WORK}/config")
# fpc-profile keeps the runtime's compiled units here.
set(ENV{TICKMETER_UNITS} "${WORK}/units")

run(out ${LAZBUILD_RUN} "${LPI}")
run(plain "${EXE}")
if(NOT plain MATCHES "sum of squares: 2686700\ntally: 4\nfast mode\ntwice\n")
  fail("the plain build prints:\n${plain}")
endif()
source_digests(before)

run(out "${TICKMETER}" profile "${LPI}" --with-packages TallyPkg ${ISOLATED})
file(READ "${TREE}/prj/bin/x86_64-linux/proflst.asc" list)
foreach(method "Work-TSquarer.Square" "Work-SumOfSquares" "Tally-Count")
  string(FIND "${list}" ",${method}\n" at)
  if(at EQUAL -1)
    fail("proflst.asc lacks ${method}:\n${list}")
  endif()
endforeach()

run(out ${LAZBUILD_RUN} "--compiler=${FPC_PROFILE}" "${LPI}")
run(profiled "${EXE}")
if(NOT profiled STREQUAL plain)
  fail("the profiled program prints:\n${profiled}\nthe plain one:\n${plain}")
endif()

# The run was measured: 200 calls of TSquarer.Square, one of Tally's Count.
run(view "${TICKMETER}" view "${EXE}.txt")
foreach(row "\tTSquarer\tSquare\t[0-9.]+\t200\t" "\t---\tCount\t[0-9.]+\t1\t")
  if(NOT view MATCHES "${row}")
    fail("tickmeter view lacks a row like ${row}:\n${view}")
  endif()
endforeach()

run(out "${TICKMETER}" clean "${LPI}" --with-packages TallyPkg --delete-results
    --delete-settings ${ISOLATED})
source_digests(after)
if(NOT after STREQUAL before)
  fail("the sources are not back byte for byte:\n${after}\nexpected:\n${before}")
endif()
if(EXISTS "${EXE}.txt")
  fail("the results were not deleted")
endif()

# The Default build mode names no target file: lazbuild links the program
# into the unit output directory, and that is where tickmeter expects it.
run(info "${TICKMETER}" info "${LPI}" --build-mode Default ${ISOLATED})
set(default_exe "${TREE}/prj/lib/x86_64-linux/cycle")
string(FIND "${info}" "Results:\t${default_exe}.txt\n" at)
if(at EQUAL -1)
  fail("tickmeter info --build-mode Default:\n${info}")
endif()
run(out ${LAZBUILD_RUN} --build-mode=Default "${LPI}")
if(NOT EXISTS "${default_exe}")
  fail("lazbuild did not link ${default_exe}")
endif()
