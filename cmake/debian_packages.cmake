# Run by cpack after it has made the Debian packages: packs each again, so
# that nothing of the builder's umask is left in them (CPack of CMake 3.25
# gives the members of the package's ar archive the modes of its own files),
# and mends the debug package that it makes beside the program's. Its md5sums
# name the files by their paths in CPack's staging folder, it names no source
# package, its debug sections are not compressed and its folders take the
# builder's umask. As debhelper's debug packages do, it points its
# documentation folder at the program's, whose exact version it depends on,
# and its Multi-Arch is left unsaid, as the program's is foreign.
include("${CMAKE_CURRENT_LIST_DIR}/open_folders.cmake")
function(sum64_mend_debug_package root)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/usr/*")
  list(SORT files)
  # libbacktrace reads compressed sections as it reads plain ones.
  foreach(file IN LISTS files)
    execute_process(COMMAND "${CPACK_SUM64_OBJCOPY}" --compress-debug-sections=zlib "${root}/${file}"
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  set(sums "")
  foreach(file IN LISTS files)
    file(MD5 "${root}/${file}" sum)
    string(APPEND sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE "${root}/DEBIAN/md5sums" "${sums}")
  # Debug files are data, not programs.
  list(TRANSFORM files PREPEND "${root}/" OUTPUT_VARIABLE paths)
  file(CHMOD ${paths} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  file(MAKE_DIRECTORY "${root}/usr/share/doc")
  file(CREATE_LINK sum64 "${root}/usr/share/doc/sum64-dbgsym" SYMBOLIC)
  file(READ "${root}/DEBIAN/control" control)
  string(REGEX REPLACE "(^|\n)Package: ([^\n]*)" "\\1Package: \\2\nSource: ${CPACK_PACKAGE_NAME}" control "${control}")
  file(WRITE "${root}/DEBIAN/control" "${control}")
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.d?deb$")
    continue()
  endif()
  set(root "${CPACK_TOPLEVEL_DIRECTORY}/debian-package")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${root}" COMMAND_ERROR_IS_FATAL ANY)
  if(package MATCHES "\\.ddeb$")
    sum64_mend_debug_package("${root}")
  endif()
  file(GLOB control_files "${root}/DEBIAN/*")
  file(CHMOD ${control_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  sum64_open_folders("${root}")
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${root}" "${package}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${root}")
endforeach()
