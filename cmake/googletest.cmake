# GoogleTest for the tests: the system's package in a native build; in a
# cross build (MinGW-w64, other machines), built with the target's compiler
# from the sources that Debian's googletest package ships.
if(CMAKE_CROSSCOMPILING)
  set(SUM64_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "The sources of GoogleTest, for cross builds")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # It names its targets GTest::gtest and GTest::gtest_main, as the package does.
  add_subdirectory(${SUM64_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
