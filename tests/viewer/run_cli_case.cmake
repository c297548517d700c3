# Runs `tickmeter` over a fresh copy of a result file fixture and compares
# its standard output with a golden file.
#   TICKMETER  the program          FIXTURE  folder copied to WORK
#   WORK       scratch folder       ARGS     the words, separated by "|"
#   BEFORE     optional words of a command run first (separated by "|")
#   EXPECTED   golden standard output (optional)
#   EXPECT_RC  exit status wanted (default 0)
#   EXPECT_ERR text that standard error must contain (optional)
if(NOT DEFINED EXPECT_RC)
  set(EXPECT_RC 0)
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${FIXTURE}/" DESTINATION "${WORK}")

if(DEFINED BEFORE)
  string(REPLACE "|" ";" before "${BEFORE}")
  execute_process(COMMAND "${TICKMETER}" ${before} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "first command failed (${rc}): ${err}")
  endif()
endif()

string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND "${TICKMETER}" ${args} WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL EXPECT_RC)
  message(FATAL_ERROR "exit status ${rc}, wanted ${EXPECT_RC}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(DEFINED EXPECT_ERR)
  string(FIND "${err}" "${EXPECT_ERR}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "standard error lacks \"${EXPECT_ERR}\":\n${err}")
  endif()
endif()
if(DEFINED EXPECTED)
  file(READ "${EXPECTED}" wanted)
  if(NOT out STREQUAL wanted)
    file(WRITE "${WORK}/actual.out" "${out}")
    message(FATAL_ERROR "output differs from ${EXPECTED}; see ${WORK}/actual.out\n${out}")
  endif()
endif()
