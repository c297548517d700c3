# The tickmeter command over the Lazarus fixture project in
# tests/data/app/lazarus: profile from the .lpi with one package profiled
# too, then clean; every file must be back byte for byte and nothing else
# left. A project file that cannot be read must stop before anything is touched.
#
# cmake -DTICKMETER=<program> -DDATA=<tests/data/app/lazarus> -DWORK=<scratch dir> -P lazarus_roundtrip.cmake

function(fail message)
  message(FATAL_ERROR "${message}")
endfunction()

# run(<expected exit status> <output variable> args...): stdout and stderr together.
function(run expected outvar)
  execute_process(COMMAND ${TICKMETER} ${ARGN} WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "${expected}")
    fail("tickmeter ${ARGN}: exit ${status}, expected ${expected}\n${out}\n${err}")
  endif()
  set(${outvar} "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect_contains text piece)
  string(FIND "${text}" "${piece}" at)
  if(at EQUAL -1)
    fail("output lacks \"${piece}\":\n${text}")
  endif()
endfunction()

# Every file of the fixture is back unchanged, and no other file is there.
function(expect_restored)
  file(GLOB_RECURSE originals RELATIVE "${DATA}" "${DATA}/*")
  file(GLOB_RECURSE now RELATIVE "${TREE}" "${TREE}/*")
  list(SORT originals)
  list(SORT now)
  if(NOT originals STREQUAL now)
    fail("files now: ${now}\nexpected: ${originals}")
  endif()
  foreach(name IN LISTS originals)
    file(SHA256 "${TREE}/${name}" a)
    file(SHA256 "${DATA}/${name}" b)
    if(NOT a STREQUAL b)
      fail("${name} is not back byte for byte")
    endif()
  endforeach()
endfunction()

set(TREE "${WORK}/tree")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${DATA}/" DESTINATION "${TREE}")
# No Lazarus installation or configuration of the machine takes part.
set(ISOLATED --lazarus-dir "${WORK}/none" --lazarus-config "${WORK}/none")
set(LPI "${TREE}/prj/demo.lpi")

# Bad input: nothing is touched, the message names the file and the reason.
run(2 out profile "${LPI}" --build-mode Debug ${ISOLATED})
expect_contains("${out}" "${LPI}: no build mode \"Debug\"")
expect_restored()

# Profile from the main source (its .lpi is read), MathPkg profiled as well.
run(0 out profile "${TREE}/prj/demo.lpr" --build-mode default --with-packages MathPkg
    --packages-dir tree/extra ${ISOLATED})
foreach(piece "   --- demo.lpr" "   --- calc.pas" "   --- mathcore.pas" "Ready !"
        "Required package \"GhostPkg\" not found")
  expect_contains("${out}" "${piece}")
endforeach()
file(READ "${TREE}/prj/proflst.asc" list)
if(NOT list STREQUAL "0,calc-Add\n1,mathcore-Square\n")
  fail("proflst.asc:\n${list}")
endif()
foreach(name prj/src/calc.pas pkgs/mathpkg/core/mathcore.pas)
  file(READ "${TREE}/${name}" text)
  # Lazarus projects get the portable statements.
  string(FIND "${text}" "{$IFDEF PROFILE}Meascore.ProfIn(" at)
  if(at EQUAL -1)
    fail("${name} was not instrumented with portable statements:\n${text}")
  endif()
endforeach()

run(0 out clean "${LPI}" --build-mode default --with-packages MathPkg --packages-dir tree/extra
    --delete-settings ${ISOLATED})
expect_restored()
