# GoogleTest for the tests: the system's package in a native build; in a
# cross build (MinGW-w64, other machines), built with the target's compiler
# from the sources that Debian's googletest package ships, since no package
# holds it for every target.
if(CMAKE_CROSSCOMPILING)
  set(SUM64_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "The sources of GoogleTest, for cross builds")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # It names its targets GTest::gtest and GTest::gtest_main, as the package does.
  add_subdirectory(${SUM64_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Its code is not ours to hold to our warnings, nor to debug: built
  # lightly, it takes half the time.
  target_compile_options(gtest PRIVATE -w -O1 -g0)
  target_compile_options(gtest_main PRIVATE -w -O1 -g0)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Registers the tests of a GoogleTest binary as gtest_discover_tests does,
# but lists them when the tests run rather than when the binary is built, so
# that a build needs nothing to run its programs. Where the tests need a
# program to run them (NEEDS: the emulator, Wine) and it is not installed
# when they run, one test stands for the binary's and is skipped, saying
# which; it carries LABELS, as the binary's tests would.
#   sum64_discover_tests(TARGET [NEEDS PROGRAM] LABELS LABEL [gtest_discover_tests options...])
function(sum64_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "NEEDS;LABELS" "PROPERTIES")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST ${arg_UNPARSED_ARGUMENTS}
    PROPERTIES LABELS "${arg_LABELS}" ${arg_PROPERTIES})
  if(NOT arg_NEEDS)
    return()
  endif()
  # The discovery's file of the tests, included only where the program is.
  get_property(included DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(POP_BACK included discovered)
  string(REPLACE "_include.cmake" "_needs.cmake" guarded "${discovered}")
  file(WRITE "${guarded}" "find_program(needed NAMES [==[${arg_NEEDS}]==] NO_CACHE)
if(needed)
  include([==[${discovered}]==])
elseif(NOT DEFINED not_run_${target})
  set(not_run_${target} ON)
  add_test(${target}.not_run bash -c [==[source \"$0\" && require_tools \"$1\"]==]
    [==[${PROJECT_SOURCE_DIR}/tests/support/required_tools.sh]==] [==[${arg_NEEDS}]==])
  set_tests_properties(${target}.not_run PROPERTIES SKIP_RETURN_CODE 77 LABELS [==[${arg_LABELS}]==])
endif()
")
  list(APPEND included "${guarded}")
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES "${included}")
endfunction()
