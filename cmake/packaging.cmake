# Where `cmake --install` puts the program, and the zip CPack makes of the
# Windows build; debian/ makes the Debian packages. The version of every text
# below is SUM64_VERSION.
include(GNUInstallDirs)
include(cmake/version.cmake)

set(CPACK_PACKAGE_NAME sum64)
set(CPACK_PACKAGE_VERSION ${SUM64_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print the exact sum of the first two integers on a line")
# The licence's copyright line, for the texts that repeat it.
file(STRINGS "${CMAKE_SOURCE_DIR}/LICENSE" SUM64_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)

if(WIN32)
  # Every time stamp in the zip is the last commit's, unless the builder sets
  # SOURCE_DATE_EPOCH, so that two builds of one commit give the same bytes.
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(SUM64_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  else()
    execute_process(COMMAND git -C "${CMAKE_SOURCE_DIR}" log -1 --format=%ct
      OUTPUT_VARIABLE SUM64_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE git_result ERROR_QUIET)
    if(NOT git_result EQUAL 0)
      message(WARNING "No SOURCE_DATE_EPOCH and no git history: the zip carries the time of the build")
      set(SUM64_SOURCE_DATE_EPOCH "")
    endif()
    # cmake/version.cmake configures the build again for a new commit.
  endif()
  # cpack runs later, in an environment of its own. A zip's time stamps are
  # DOS times, which hold the local time: the zip is made in UTC, whatever
  # the builder's time zone.
  set(cpack_environment "set(ENV{TZ} UTC0)\n")
  if(SUM64_SOURCE_DATE_EPOCH)
    string(APPEND cpack_environment
      "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${SUM64_SOURCE_DATE_EPOCH})\nendif()\n")
  endif()
  file(WRITE "${CMAKE_BINARY_DIR}/CPackEnvironment.cmake" "${cpack_environment}")
  set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/CPackEnvironment.cmake")
  # The zip's folder is mended before packing, by cmake/package_staging.cmake.
  set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/package_staging.cmake")
endif()
# Folders that an install makes are 0755 whatever the umask, as installed
# files are 0644 or 0755: a user other than the builder reads them.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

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
  # Compressed without name or time, as Debian wants it and reproducibly.
  find_program(SUM64_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/doc/sum64.1.gz"
    COMMAND "${SUM64_GZIP}" -9nkf "${CMAKE_BINARY_DIR}/doc/sum64.1" DEPENDS "${CMAKE_BINARY_DIR}/doc/sum64.1" VERBATIM)
  add_custom_target(sum64_documents ALL DEPENDS "${CMAKE_BINARY_DIR}/doc/sum64.1.gz")

  # debian/ makes the Debian packages; an install elsewhere gets the same
  # program, manual page and notices.
  install(TARGETS sum64 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES "${CMAKE_BINARY_DIR}/doc/sum64.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

if(WIN32)
  include(CPack)
endif()
