# Run TICKMETER with ARGS (words separated by "|") in WORKDIR and compare its standard
# output with the file EXPECTED, in which @DIR@ stands for the real path of
# WORKDIR. The command must end with status 0.
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${TICKMETER} ${args}
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit status ${rc}\n${err}")
endif()
get_filename_component(dir ${WORKDIR} REALPATH)
file(READ ${EXPECTED} expected)
string(REPLACE "@DIR@" "${dir}" expected "${expected}")
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "output:\n${out}\nexpected:\n${expected}")
endif()
