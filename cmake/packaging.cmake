# Where `cmake --install` puts the program, and the package CPack makes of it:
# a Debian package of the POSIX build (with a second package of its debug
# information), a zip of the Windows build. The version of every text below is
# SUM64_VERSION.
include(GNUInstallDirs)
include(cmake/version.cmake)

set(CPACK_PACKAGE_NAME sum64)
set(CPACK_PACKAGE_VERSION ${SUM64_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print the exact sum of the first two integers on a line")
set(CPACK_PACKAGE_DESCRIPTION "sum64 reads the first line of standard input, checks that it is valid
UTF-8, splits it into tokens at Unicode white space, converts every token
to a signed 64-bit integer and prints the sum of the first two. Every
failed check writes a precise failure report and exits with status 101.")
set(SUM64_PACKAGE_MAINTAINER "sum64 developers <sum64@users.noreply.github.com>"
  CACHE STRING "The maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT "${SUM64_PACKAGE_MAINTAINER}")
set(SUM64_HOMEPAGE "https://github.com/sum64/sum64")
# The licence's copyright line, for the texts that repeat it.
file(STRINGS "${CMAKE_SOURCE_DIR}/LICENSE" SUM64_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)

# Every time stamp in the packages is the last commit's, unless the builder
# sets SOURCE_DATE_EPOCH, so that two builds of one commit give the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SUM64_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${CMAKE_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE SUM64_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_result ERROR_QUIET)
  if(NOT git_result EQUAL 0)
    message(WARNING "No SOURCE_DATE_EPOCH and no git history: the packages carry the time of the build")
    set(SUM64_SOURCE_DATE_EPOCH "")
  endif()
  # cmake/version.cmake configures the build again for a new commit.
endif()
# cpack runs later, in an environment of its own. A zip's time stamps are DOS
# times, which hold the local time: the zip is made in UTC, whatever the
# builder's time zone.
set(cpack_environment "if(CPACK_GENERATOR STREQUAL \"ZIP\")\n  set(ENV{TZ} UTC0)\nendif()\n")
if(SUM64_SOURCE_DATE_EPOCH)
  string(APPEND cpack_environment
    "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${SUM64_SOURCE_DATE_EPOCH})\nendif()\n")
endif()
file(WRITE "${CMAKE_BINARY_DIR}/CPackEnvironment.cmake" "${cpack_environment}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackEnvironment.cmake")
# Folders that an install makes are 0755 whatever the umask, as installed
# files are 0644 or 0755: a user other than the builder reads them. The
# packages' folders are mended before packing, by cmake/package_staging.cmake.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/package_staging.cmake")
if(SUM64_SOURCE_DATE_EPOCH)
  # string(TIMESTAMP) takes the time from there too: the changelog's date.
  set(ENV{SOURCE_DATE_EPOCH} "${SUM64_SOURCE_DATE_EPOCH}")
endif()
string(TIMESTAMP SUM64_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

if(WIN32)
  # The version resource and the manifest.
  enable_language(RC)
  set(SUM64_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${SUM64_SNAPSHOT_COMMITS}")
  set(SUM64_MANIFEST "${CMAKE_BINARY_DIR}/windows/sum64.exe.manifest")
  configure_file(sum/program_windows.manifest.in "${SUM64_MANIFEST}" @ONLY)
  configure_file(sum/program_windows.rc.in "${CMAKE_BINARY_DIR}/windows/program_windows.rc" @ONLY)
  target_sources(sum64 PRIVATE "${CMAKE_BINARY_DIR}/windows/program_windows.rc")
  set_property(SOURCE "${CMAKE_BINARY_DIR}/windows/program_windows.rc" APPEND PROPERTY OBJECT_DEPENDS "${SUM64_MANIFEST}")

  # A Windows program keeps its files together in one folder, its texts with
  # the line ends of the system.
  configure_file(doc/README.txt "${CMAKE_BINARY_DIR}/windows/README.txt" @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE "${CMAKE_BINARY_DIR}/windows/LICENSE.txt" @ONLY NEWLINE_STYLE CRLF)
  configure_file(packaging/windows/THIRD-PARTY-NOTICES.txt "${CMAKE_BINARY_DIR}/windows/THIRD-PARTY-NOTICES.txt"
    @ONLY NEWLINE_STYLE CRLF)
  # The PDB goes beside the program, where the debug-help library looks for
  # it, in the one zip: a Windows program keeps its files in one folder.
  set_property(TARGET sum64 APPEND PROPERTY ADDITIONAL_CLEAN_FILES "${CMAKE_BINARY_DIR}/sum64.pdb")
  install(TARGETS sum64 RUNTIME DESTINATION .)
  install(FILES "${CMAKE_BINARY_DIR}/sum64.pdb" "${CMAKE_BINARY_DIR}/windows/README.txt" "${CMAKE_BINARY_DIR}/windows/LICENSE.txt"
    "${CMAKE_BINARY_DIR}/windows/THIRD-PARTY-NOTICES.txt" DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME sum64-${SUM64_VERSION}-windows-x86_64)
else()
  # The manual page names the version; the source leaves it out, so that the
  # version stays in one place.
  file(READ doc/sum64.1 manual)
  string(REGEX REPLACE "^(\\.TH SUM64 1 [0-9-]+ )\"sum64\"" "\\1\"sum64 ${SUM64_VERSION}\"" versioned_manual "${manual}")
  if(versioned_manual STREQUAL manual)
    message(FATAL_ERROR "doc/sum64.1 does not begin with .TH SUM64 1 DATE \"sum64\"")
  endif()
  # Written through a copy, so that an unchanged page keeps its time and is not compressed again.
  file(WRITE "${CMAKE_BINARY_DIR}/CMakeFiles/sum64.1" "${versioned_manual}")
  configure_file("${CMAKE_BINARY_DIR}/CMakeFiles/sum64.1" "${CMAKE_BINARY_DIR}/doc/sum64.1" COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS doc/sum64.1)
  configure_file(packaging/debian/changelog.in "${CMAKE_BINARY_DIR}/doc/changelog" @ONLY)

  # Compressed without name or time, as Debian wants them and reproducibly.
  find_program(SUM64_GZIP gzip REQUIRED)
  set(compressed_documents)
  foreach(document sum64.1 changelog)
    set(document "${CMAKE_BINARY_DIR}/doc/${document}")
    add_custom_command(OUTPUT "${document}.gz" COMMAND "${SUM64_GZIP}" -9nkf "${document}"
      DEPENDS "${document}" VERBATIM)
    list(APPEND compressed_documents "${document}.gz")
  endforeach()
  add_custom_target(sum64_documents ALL DEPENDS ${compressed_documents})

  install(TARGETS sum64 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES "${CMAKE_BINARY_DIR}/doc/sum64.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES packaging/debian/copyright "${CMAKE_BINARY_DIR}/doc/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SUM64_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # CPack of CMake 3.25 knows neither Multi-Arch nor Built-Using; their lines
  # go in after the Homepage field, which it writes as it is given.
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SUM64_HOMEPAGE}\nMulti-Arch: foreign")
  # A static program holds code of the C library and of the compiler's
  # libraries; Debian's policy names their source packages in Built-Using.
  find_program(SUM64_DPKG_QUERY dpkg-query)
  if(SUM64_STATIC AND SUM64_DPKG_QUERY)
    set(built_using)
    foreach(library libc.a libstdc++.a libgcc.a)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
        OUTPUT_VARIABLE library_path OUTPUT_STRIP_TRAILING_WHITESPACE)
      file(REAL_PATH "${library_path}" library_path)
      execute_process(COMMAND ${SUM64_DPKG_QUERY} --search "${library_path}"
        OUTPUT_VARIABLE owner RESULT_VARIABLE search_result ERROR_QUIET)
      if(NOT search_result EQUAL 0 OR NOT owner MATCHES "^([^:, ]+)")
        message(STATUS "No Debian package holds ${library_path}: the package names no Built-Using")
        set(built_using)
        break()
      endif()
      execute_process(COMMAND ${SUM64_DPKG_QUERY} --show "--showformat=\${source:Package} (= \${source:Version})" ${CMAKE_MATCH_1}
        OUTPUT_VARIABLE source_package)
      list(APPEND built_using "${source_package}")
    endforeach()
    if(built_using)
      list(REMOVE_DUPLICATES built_using)
      list(JOIN built_using ", " built_using)
      string(APPEND CPACK_DEBIAN_PACKAGE_HOMEPAGE "\nBuilt-Using: ${built_using}")
    endif()
  endif()
  if(SUM64_STATIC)
    set(CPACK_SUM64_LINTIAN_OVERRIDES "${CMAKE_SOURCE_DIR}/packaging/debian/lintian-overrides")
  endif()
  # The program is installed stripped; sum64-dbgsym holds its debug
  # information under /usr/lib/debug/.build-id, where the stack trace finds it.
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
  set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/debian_packages.cmake")
  set(CPACK_SUM64_OBJCOPY "${CMAKE_OBJCOPY}")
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
