# Installation under a prefix and the Debian package.
#
#   <prefix>/bin/                      profiler, installer, tickmeter
#   <prefix>/share/tickmeter/runtime/  the measurement runtime's sources
#   <prefix>/share/tickmeter/examples/ PROFILE-ME and DONT-PROFILE
#   <prefix>/share/tickmeter/fpc-profile   the compiler for lazbuild
#   <prefix>/lib/tickmeter/            the installer's distribution: the
#                                      installer itself and links to the
#                                      profiler, runtime, examples and texts
#   <prefix>/lib/tickmeter/units/      compiled runtime units, where built
#   <prefix>/share/doc/tickmeter/      README, the distribution's texts
#   <prefix>/share/man/man1/tickmeter.1.gz, desktop entries, icons, bash
#   completion
#
# The installer installs from its own program's directory, so the installed
# one lives in lib/tickmeter beside links to what it copies; bin/installer
# links to it.
#
# Paths are fixed below the prefix (no GNUInstallDirs multiarch lib
# directory): the programs and the installer's links find each other by
# these relative paths.

set(TICKMETER_SHARE share/tickmeter)
set(TICKMETER_LIB lib/tickmeter)
set(TICKMETER_DOC share/doc/tickmeter)

foreach(program tickmeter profiler)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()
if(TARGET installer)
  install(TARGETS installer RUNTIME DESTINATION ${TICKMETER_LIB})
endif()

# The runtime files the installer copies into Kylix's lib directory.
set(tickmeter_runtime_sources meascalib.pas measaux.pas meascore.pas measinit.pas measlive.pas
    Measlive.xfm)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/runtime/ DESTINATION ${TICKMETER_SHARE}/runtime
        FILES_MATCHING PATTERN "*.pas" PATTERN "*.inc" PATTERN "*.xfm" PATTERN "README")
# The units compiled by the runtime_units target (32-bit x86), when built.
install(DIRECTORY ${CMAKE_BINARY_DIR}/runtime/units/ DESTINATION ${TICKMETER_LIB}/units
        OPTIONAL FILES_MATCHING PATTERN "*.ppu" PATTERN "*.o")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${TICKMETER_SHARE}/examples)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/fpc-profile DESTINATION ${TICKMETER_SHARE})

set(tickmeter_texts news.txt install.txt license.txt order.txt)
list(TRANSFORM tickmeter_texts PREPEND ${CMAKE_SOURCE_DIR}/installer/dist/
     OUTPUT_VARIABLE tickmeter_text_paths)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${tickmeter_text_paths} DESTINATION ${TICKMETER_DOC})
install(FILES ${CMAKE_SOURCE_DIR}/installer/dist/license.txt DESTINATION ${TICKMETER_DOC}
        RENAME copyright)

set(tickmeter_desktop ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${tickmeter_desktop}/tickmeter-profiler.desktop
              ${tickmeter_desktop}/tickmeter-installer.desktop
        DESTINATION share/applications)
install(FILES ${tickmeter_desktop}/tickmeter-profiler.svg ${tickmeter_desktop}/tickmeter-installer.svg
        DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${tickmeter_desktop}/tickmeter.bash-completion
        DESTINATION share/bash-completion/completions RENAME tickmeter)

# The installer's distribution: the names it copies from, as links into the
# installed tree (Profiler1/2 and installer1/2 serve the two IDE
# generations with one build). Relative links keep a staged tree (DESTDIR,
# the package) valid where it lands.
set(tickmeter_links
    "Profiler1=../../bin/profiler" "Profiler2=../../bin/profiler"
    "installer1=installer" "installer2=installer"
    "PROFILE-ME=../../${TICKMETER_SHARE}/examples/PROFILE-ME"
    "DONT-PROFILE=../../${TICKMETER_SHARE}/examples/DONT-PROFILE")
foreach(name IN LISTS tickmeter_runtime_sources)
  list(APPEND tickmeter_links "${name}=../../${TICKMETER_SHARE}/runtime/${name}")
endforeach()
foreach(name IN LISTS tickmeter_texts)
  list(APPEND tickmeter_links "${name}=../../${TICKMETER_DOC}/${name}")
endforeach()
install(CODE "
  set(links \"${tickmeter_links}\")
  set(lib \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TICKMETER_LIB}\")
  file(MAKE_DIRECTORY \"\${lib}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  foreach(link IN LISTS links)
    string(REPLACE \"=\" \";\" pair \"\${link}\")
    list(GET pair 0 name)
    list(GET pair 1 target)
    message(STATUS \"Installing: \${lib}/\${name} -> \${target}\")
    file(CREATE_LINK \"\${target}\" \"\${lib}/\${name}\" SYMBOLIC)
  endforeach()
  file(CREATE_LINK \"../${TICKMETER_LIB}/installer\"
       \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/installer\" SYMBOLIC)
")

# The man page: made at build time from `tickmeter --help`, so the two say
# the same.
if(TARGET tickmeter)
  find_program(TICKMETER_GZIP gzip)
  set(tickmeter_man ${CMAKE_BINARY_DIR}/man/tickmeter.1)
  add_custom_command(OUTPUT ${tickmeter_man}
    COMMAND ${CMAKE_COMMAND} -DTICKMETER=$<TARGET_FILE:tickmeter> -DOUTPUT=${tickmeter_man}
            -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS tickmeter ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Writing the tickmeter man page from tickmeter --help"
    VERBATIM)
  if(TICKMETER_GZIP)
    add_custom_command(OUTPUT ${tickmeter_man}.gz
      COMMAND ${TICKMETER_GZIP} -9nf -k ${tickmeter_man}
      DEPENDS ${tickmeter_man}
      VERBATIM)
    add_custom_target(tickmeter_manpage ALL DEPENDS ${tickmeter_man}.gz)
    install(FILES ${tickmeter_man}.gz DESTINATION share/man/man1)
  else()
    add_custom_target(tickmeter_manpage ALL DEPENDS ${tickmeter_man})
    install(FILES ${tickmeter_man} DESTINATION share/man/man1)
  endif()
endif()

# The Debian package: ./scripts/package.sh runs cpack in a release tree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tickmeter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "execution-time profiler for Object Pascal")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(TICKMETER_PACKAGE_MAINTAINER "Tickmeter maintainers <tickmeter@example.org>"
    CACHE STRING "The Debian package's Maintainer field")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TICKMETER_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The summary above is the Description's first line; CPack indents these
# lines below it and writes an empty line as " .".
set(CPACK_PACKAGE_DESCRIPTION
  "Tickmeter instruments the sources of Object Pascal projects (Kylix .dpr and
Lazarus .lpi projects): every procedure, function, constructor and
destructor gets an entry and an exit statement that call a small
measurement runtime. Built with PROFILE defined, the program measures
itself; the viewer shows per method the time of one call and of all calls,
rankings, class and unit totals and a comparison with a reference run.
Cleaning takes every inserted statement out again.

The package holds the profiler and installer windows, the tickmeter
command, the runtime's Pascal sources and two example projects.")
# dpkg-shlibdeps names the Qt 6 libraries the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fpc)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS lazarus)
include(CPack)
