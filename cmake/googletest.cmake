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
