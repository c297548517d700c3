# The target `installer_distribution` lays out build/<dir>/distribution, the
# directory the installer installs from. It is defined once the whole tree is
# configured, since the profiler program, the runtime and the examples live
# in other folders.
function(tickmeter_define_installer_distribution)
  set(profiler "")
  set(depends installer)
  if(TARGET profiler)
    set(profiler "$<TARGET_FILE:profiler>")
    list(APPEND depends profiler)
  endif()
  add_custom_target(installer_distribution
    COMMAND ${CMAKE_COMMAND}
      -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
      -DDEST=${CMAKE_BINARY_DIR}/distribution
      -DPROFILER=${profiler}
      -DINSTALLER=$<TARGET_FILE:installer>
      -P ${CMAKE_SOURCE_DIR}/installer/dist/makedistribution.cmake
    DEPENDS ${depends}
    COMMENT "Laying out the installer's distribution directory"
    VERBATIM)
endfunction()

if(TARGET installer)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tickmeter_define_installer_distribution)
endif()
