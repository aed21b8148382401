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

# The debug package unpacked in ROOT, mended; DEBUG_FILES names its debug files.
function(sum64_mend_debug_package root debug_files)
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
  set(${debug_files} "${paths}" PARENT_SCOPE)

  file(MAKE_DIRECTORY "${root}/usr/share/doc")
  file(CREATE_LINK sum64 "${root}/usr/share/doc/sum64-dbgsym" SYMBOLIC)
  file(READ "${root}/DEBIAN/control" control)
  string(REGEX REPLACE "(^|\n)Package: ([^\n]*)" "\\1Package: \\2\nSource: ${CPACK_PACKAGE_NAME}" control "${control}")
  file(WRITE "${root}/DEBIAN/control" "${control}")
endfunction()

# The program's package unpacked in ROOT, its debug link naming the CRC of
# the compressed DEBUG_FILE that the debug package now holds, as the trace
# checks it; the md5sums follow.
function(sum64_link_compressed_debug_file root debug_file)
  set(program "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/sum64")
  execute_process(COMMAND "${CPACK_SUM64_OBJCOPY}" --remove-section=.gnu_debuglink "${program}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${CPACK_SUM64_OBJCOPY}" "--add-gnu-debuglink=${debug_file}" "${program}"
    COMMAND_ERROR_IS_FATAL ANY)
  file(STRINGS "${root}/DEBIAN/md5sums" lines)
  set(sums "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+  (.*)$")
      file(MD5 "${root}/${CMAKE_MATCH_1}" sum)
      string(APPEND sums "${sum}  ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  file(WRITE "${root}/DEBIAN/md5sums" "${sums}")
endfunction()

# Packs ROOT into PACKAGE again, with every folder 0755 and no owner's name.
function(sum64_pack root package)
  file(GLOB control_files "${root}/DEBIAN/*")
  file(CHMOD ${control_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  sum64_open_folders("${root}")
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${root}" "${package}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# The debug package first: the program's debug link names its file.
set(debug_root "${CPACK_TOPLEVEL_DIRECTORY}/debug-package")
set(debug_files)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.ddeb$")
    file(REMOVE_RECURSE "${debug_root}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${debug_root}" COMMAND_ERROR_IS_FATAL ANY)
    sum64_mend_debug_package("${debug_root}" debug_files)
    sum64_pack("${debug_root}" "${package}")
  endif()
endforeach()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    set(root "${CPACK_TOPLEVEL_DIRECTORY}/program-package")
    file(REMOVE_RECURSE "${root}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${root}" COMMAND_ERROR_IS_FATAL ANY)
    if(debug_files)
      sum64_link_compressed_debug_file("${root}" "${debug_files}")
    endif()
    sum64_pack("${root}" "${package}")
    file(REMOVE_RECURSE "${root}")
  endif()
endforeach()
file(REMOVE_RECURSE "${debug_root}")
