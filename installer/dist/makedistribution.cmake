# Lays out the distribution directory that the installer reads from.
# Run with cmake -P and these variables:
#   SOURCE_DIR  the project's source tree
#   DEST        the distribution directory to fill
#   PROFILER    the profiler program (may be empty when it is not built)
#   INSTALLER   the installer program
#
# Takes what exists and says what is missing. Both IDE generations' names
# ("1" and "2") get the same files: this build serves both.

cmake_policy(VERSION 3.25)
set(missing "")

function(copy_as from to)
  if(EXISTS "${from}")
    configure_file("${from}" "${DEST}/${to}" COPYONLY)
    if(to MATCHES "^(Profiler|installer)[12]$")
      file(CHMOD "${DEST}/${to}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
      file(CHMOD "${DEST}/${to}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  else()
    set(missing "${missing};${to}" PARENT_SCOPE)
  endif()
endfunction()

file(MAKE_DIRECTORY "${DEST}")

foreach(v 1 2)
  if(PROFILER)
    copy_as("${PROFILER}" "Profiler${v}")
  else()
    set(missing "${missing};Profiler${v}")
  endif()
  copy_as("${INSTALLER}" "installer${v}")
endforeach()

foreach(doc news.txt install.txt license.txt order.txt)
  copy_as("${SOURCE_DIR}/installer/dist/${doc}" "${doc}")
endforeach()
file(GLOB readmes "${SOURCE_DIR}/installer/dist/readme*.pdf")
foreach(readme IN LISTS readmes)
  get_filename_component(name "${readme}" NAME)
  copy_as("${readme}" "${name}")
endforeach()

# The example projects share their file names, so each keeps its own
# subdirectory in the distribution.
foreach(example DONT-PROFILE PROFILE-ME)
  file(REMOVE_RECURSE "${DEST}/${example}")
  file(GLOB files "${SOURCE_DIR}/examples/${example}/*.dpr" "${SOURCE_DIR}/examples/${example}/*.pas"
                  "${SOURCE_DIR}/examples/${example}/*.kof")
  if(NOT files)
    set(missing "${missing};${example}/")
  endif()
  foreach(f IN LISTS files)
    get_filename_component(name "${f}" NAME)
    copy_as("${f}" "${example}/${name}")
  endforeach()
endforeach()

# The runtime goes out as its Object Pascal sources under their own names
# (the compiler builds them with the measured program), with Measlive's form.
foreach(name meascalib.pas measaux.pas meascore.pas measinit.pas measlive.pas Measlive.xfm)
  string(TOLOWER "${name}" lower)
  if(EXISTS "${SOURCE_DIR}/runtime/${name}")
    copy_as("${SOURCE_DIR}/runtime/${name}" "${name}")
  else()
    copy_as("${SOURCE_DIR}/runtime/${lower}" "${name}")
  endif()
endforeach()

if(missing)
  list(REMOVE_ITEM missing "")
  list(JOIN missing ", " text)
  message(WARNING "Distribution in ${DEST} is incomplete; missing: ${text}")
else()
  message(STATUS "Distribution complete in ${DEST}")
endif()
