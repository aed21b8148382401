# Where `cmake --install` puts the program, and the package CPack makes of it:
# a Debian package of the POSIX build, a zip of the Windows build.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME sum64)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print the exact sum of the first two integers on a line")
set(CPACK_PACKAGE_DESCRIPTION "sum64 reads the first line of standard input, checks that it is valid
UTF-8, splits it into tokens at Unicode white space, converts every token
to a signed 64-bit integer and prints the sum of the first two. Every
failed check writes a precise failure report and exits with status 101.")
set(SUM64_MAINTAINER "sum64 maintainers <maintainers@example.org>"
  CACHE STRING "The maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT "${SUM64_MAINTAINER}")

if(WIN32)
  # A Windows program keeps its files together in one folder.
  install(TARGETS sum64 RUNTIME DESTINATION .)
  install(FILES doc/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME sum64-${PROJECT_VERSION}-windows-x86_64)
else()
  install(TARGETS sum64 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES doc/sum64.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SUM64_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Named for the machine the program is built for, which a cross build
  # does not share with the one that builds it.
  set(sum64_architecture ${CMAKE_SYSTEM_PROCESSOR})
  string(REGEX REPLACE "^(x86_64|AMD64)$" amd64 sum64_architecture "${sum64_architecture}")
  string(REGEX REPLACE "^aarch64$" arm64 sum64_architecture "${sum64_architecture}")
  string(REGEX REPLACE "^i[3-6]86$" i386 sum64_architecture "${sum64_architecture}")
  set(SUM64_DEBIAN_ARCHITECTURE ${sum64_architecture} CACHE STRING "The Debian architecture of the package")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SUM64_DEBIAN_ARCHITECTURE})
  # A static program depends on no shared library.
  if(NOT SUM64_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()

include(CPack)
