# End-to-end run of the tickmeter command over the fixture project in
# tests/data/cli: profile, check, profile again, clean, and every file of the
# project must be back byte for byte. Then the same for a post-mortem run, and
# a run that meets a leftover backup must stop without touching anything.
#
# cmake -DTICKMETER=<program> -DDATA=<tests/data/cli> -DWORK=<scratch dir> -P run_roundtrip.cmake

function(fail message)
  message(FATAL_ERROR "${message}")
endfunction()

# run(<expected exit status> <output variable> args...)
function(run expected outvar)
  execute_process(COMMAND ${TICKMETER} ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "${expected}")
    fail("tickmeter ${ARGN}: exit ${status}, expected ${expected}\n${out}\n${err}")
  endif()
  set(${outvar} "${out}" PARENT_SCOPE)
endfunction()

function(expect_same_file actual expected)
  file(SHA256 "${actual}" a)
  file(SHA256 "${expected}" b)
  if(NOT a STREQUAL b)
    file(READ "${actual}" text)
    fail("${actual} differs from ${expected}:\n${text}")
  endif()
endfunction()

# Every file of the fixture must be back unchanged, and no other file may be there.
function(expect_project_restored)
  file(GLOB_RECURSE originals RELATIVE "${DATA}/project" "${DATA}/project/*")
  file(GLOB_RECURSE now RELATIVE "${PROJECT}" "${PROJECT}/*")
  list(SORT originals)
  list(SORT now)
  if(NOT originals STREQUAL now)
    fail("files after cleaning: ${now}\nexpected: ${originals}")
  endif()
  foreach(name IN LISTS originals)
    expect_same_file("${PROJECT}/${name}" "${DATA}/project/${name}")
  endforeach()
endfunction()

set(PROJECT "${WORK}/project")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${DATA}/project" DESTINATION "${WORK}")
set(DPR "${PROJECT}/demo.dpr")
set(KYLIX --kylix-dir "${WORK}/kylix")

# Profile: the log lists the visited files, the method list and profile.ini appear.
run(0 out profile "${DPR}" --local --init-final --exclude skip ${KYLIX})
foreach(line "Directory: ${PROJECT}/" "   --- main.pas" "   --- util.pas" "Ready !")
  string(FIND "${out}" "${line}\n" at)
  if(at EQUAL -1)
    fail("profile log lacks \"${line}\":\n${out}")
  endif()
endforeach()
foreach(skipped other.pas generated.pas)
  string(FIND "${out}" "--- ${skipped}" at)
  if(NOT at EQUAL -1)
    fail("profile visited ${skipped}:\n${out}")
  endif()
endforeach()
expect_same_file("${PROJECT}/proflst.asc" "${DATA}/expected/proflst.asc")
file(READ "${PROJECT}/profile.ini" ini)
if(NOT ini MATCHES "^\\[PROFILER\\]\nSCREEN-X=-1\nSCREEN-Y=-1\nPMR=0\n")
  fail("profile.ini:\n${ini}")
endif()
file(READ "${PROJECT}/main.pas" main)
file(READ "${PROJECT}/units/util.pas" util)
foreach(text main util)
  string(FIND "${${text}}" "{$IFDEF PROFILE}" at)
  if(at EQUAL -1)
    fail("${text} was not instrumented:\n${${text}}")
  endif()
endforeach()
expect_same_file("${PROJECT}/skip/other.pas" "${DATA}/project/skip/other.pas")
expect_same_file("${PROJECT}/units/generated.pas" "${DATA}/project/units/generated.pas")
file(GLOB_RECURSE backups "${PROJECT}/*Y")
if(backups)
  fail("backups left after a successful run: ${backups}")
endif()

# Instrumenting twice equals instrumenting once; the marks of the list are carried over.
file(READ "${PROJECT}/main.pas" firstMain)
run(0 out profile "${DPR}" --local --init-final --exclude skip ${KYLIX})
file(READ "${PROJECT}/main.pas" secondMain)
if(NOT firstMain STREQUAL secondMain)
  fail("a second profile run changed main.pas")
endif()
expect_same_file("${PROJECT}/proflst.asc" "${DATA}/expected/proflst-second.asc")

# Clean: every file back byte for byte, the run's own files deleted on request.
run(0 out clean "${DPR}" --delete-settings ${KYLIX})
expect_project_restored()

# Post-mortem review and clean.
run(0 out pm "${DPR}" --local --threads ${KYLIX})
file(READ "${PROJECT}/profile.ini" ini)
if(NOT ini MATCHES "PMR=1\nTHREADS=1\n")
  fail("post-mortem profile.ini:\n${ini}")
endif()
run(0 out clean "${DPR}" --delete-settings ${KYLIX})
expect_project_restored()

# A leftover backup stops the run (exit 1) before that file, which stays as it is.
file(WRITE "${PROJECT}/main.paY" "left over")
run(1 out profile "${DPR}" ${KYLIX})
file(READ "${PROJECT}/main.paY" leftover)
if(NOT leftover STREQUAL "left over")
  fail("the leftover backup was changed")
endif()
expect_same_file("${PROJECT}/main.pas" "${DATA}/project/main.pas")
file(REMOVE "${PROJECT}/main.paY")
run(0 out clean "${DPR}" --delete-settings ${KYLIX})
expect_project_restored()

# Usage errors: a missing project, an option of another command, a file that
# is not a project (a unit, a .DPR that would name a missing demo.dpr); the
# sources stay as they are.
run(2 out clean "${PROJECT}/missing.dpr")
run(2 out clean "${DPR}" --local)
file(COPY_FILE "${DPR}" "${WORK}/DEMO.DPR")
foreach(notProject "${PROJECT}/main.pas" "${PROJECT}/demo.kof" "${WORK}/DEMO.DPR")
  execute_process(COMMAND ${TICKMETER} profile "${notProject}" ${KYLIX}
    RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 2 OR NOT err MATCHES "is not a project file")
    fail("profile ${notProject}: exit ${status}\n${err}")
  endif()
endforeach()
expect_project_restored()
