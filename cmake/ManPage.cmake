# Writes the tickmeter man page from the text of `tickmeter --help`.
# Run with cmake -P and these variables:
#   TICKMETER  the tickmeter program
#   OUTPUT     the man page to write
#   VERSION    the version for the page's footer
#
# The help text is one screen of plain lines; the page keeps every line:
#   "Usage:" and its lines          SYNOPSIS, as they are
#   the rest                        DESCRIPTION; a line "Heading:" alone
#                                   starts a subsection, indented lines
#                                   and their paragraph stay as they are
#                                   (tables of options), other paragraphs
#                                   are filled.

cmake_policy(VERSION 3.25)

execute_process(COMMAND "${TICKMETER}" --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${TICKMETER} --help failed (${rc})")
endif()

# roff reads a backslash as an escape and a leading "." or "'" as a request.
function(roff_line text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Paragraphs are separated by empty lines. A ";" in the text would split
# CMake's lists: it is carried as a placeholder.
string(REPLACE ";" "@semicolon@" help "${help}")
string(REGEX REPLACE "\n+$" "" help "${help}")
string(REPLACE "\n" ";" lines "${help}")

set(page ".\\\" Generated from `tickmeter --help`; edit cli/usage.cpp instead.\n")
string(APPEND page ".TH TICKMETER 1 \"\" \"Tickmeter ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".nh\n.ad l\n")
string(APPEND page ".SH NAME\ntickmeter \\- instrument Object Pascal sources for execution-time measurement\n")

# Paragraph state: "fill" (running text) or "keep" (lines as they are).
set(section "")
set(paragraph "")
set(mode "")
macro(flush_paragraph)
  if(NOT paragraph STREQUAL "")
    if(mode STREQUAL "keep")
      string(APPEND page ".PP\n.nf\n${paragraph}.fi\n")
    else()
      string(APPEND page ".PP\n${paragraph}")
    endif()
  endif()
  set(paragraph "")
  set(mode "")
endmacro()

foreach(line IN LISTS lines)
  string(REPLACE "@semicolon@" ";" line "${line}")
  if(line STREQUAL "Usage:")
    flush_paragraph()
    string(APPEND page ".SH SYNOPSIS\n")
    set(section "synopsis")
    set(mode "keep")
    continue()
  endif()
  if(line STREQUAL "")
    flush_paragraph()
    if(section STREQUAL "synopsis")
      string(APPEND page ".SH DESCRIPTION\n")
      set(section "description")
    endif()
    continue()
  endif()
  if(line MATCHES "^[A-Z][A-Za-z ]*:$" AND paragraph STREQUAL "")
    string(REGEX REPLACE ":$" "" heading "${line}")
    string(TOUPPER "${heading}" heading)
    string(APPEND page ".SS ${heading}\n")
    set(mode "keep")
    continue()
  endif()
  roff_line("${line}" text)
  # A paragraph with an indented line keeps all its lines as they are.
  if(line MATCHES "^ " OR mode STREQUAL "keep")
    set(mode "keep")
  else()
    set(mode "fill")
  endif()
  string(APPEND paragraph "${text}\n")
endforeach()
flush_paragraph()

string(APPEND page ".SH FILES\n")
string(APPEND page ".TP\n.I <prefix>/share/tickmeter/examples/\nThe example projects PROFILE\\-ME and DONT\\-PROFILE; copy one before profiling it.\n")
string(APPEND page ".TP\n.I <prefix>/share/tickmeter/runtime/\nThe measurement runtime's Pascal sources, for \\fB\\-Fu\\fP when the profiled program is built.\n")
string(APPEND page ".TP\n.I <prefix>/share/tickmeter/fpc\\-profile\nA compiler for lazbuild's \\fB\\-\\-compiler\\fP option: PROFILE defined and the runtime found.\n")
string(APPEND page ".SH SEE ALSO\n\\fBprofiler\\fP and \\fBinstaller\\fP, the window programs.\n")

file(WRITE "${OUTPUT}" "${page}")
