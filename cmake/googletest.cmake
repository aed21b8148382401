# GoogleTest for the tests: the build host's own for a native build, else
# built here for the target from the sources that Debian's googletest
# package ships, since no package holds it for every target.
set(SUM64_GOOGLETEST_SOURCES /usr/src/googletest/googletest
  CACHE PATH "GoogleTest's sources, for builds that cannot use the installed one")
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF)
  add_subdirectory(${SUM64_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its code is not ours to hold to our warnings, nor to debug: built
  # lightly, it takes half the time.
  target_compile_options(gtest PRIVATE -w -O1 -g0)
  target_compile_options(gtest_main PRIVATE -w -O1 -g0)
else()
  find_package(GTest REQUIRED)
endif()
