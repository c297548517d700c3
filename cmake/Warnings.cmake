# tickmeter_target_defaults(target): the project's warning set, made errors
# when TICKMETER_WERROR is on (CI builds with it).
function(tickmeter_target_defaults target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
  if(TICKMETER_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# tickmeter_add_library(name dir [QT]): a static library of all .cpp files of
# a folder. Sources are globbed so that a new module needs no build edit.
function(tickmeter_add_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  tickmeter_target_defaults(${name})
endfunction()

# tickmeter_add_test(name SOURCES... LIBS...): one gtest executable whose
# tests are registered with CTest one by one.
function(tickmeter_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TICKMETER_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    TICKMETER_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  tickmeter_target_defaults(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
