# Run by cpack after it has installed the program into its staging folder,
# before it packs it. Folders that the install made implicitly take the
# builder's umask, which a package must not carry. A Debian package of a static
# program also carries the lintian override that explains it; `cmake
# --install` puts none outside a package.
include("${CMAKE_CURRENT_LIST_DIR}/open_folders.cmake")

if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_SUM64_LINTIAN_OVERRIDES)
  set(overrides "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
  file(MAKE_DIRECTORY "${overrides}")
  file(COPY_FILE "${CPACK_SUM64_LINTIAN_OVERRIDES}" "${overrides}/sum64")
  file(CHMOD "${overrides}/sum64" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
sum64_open_folders("${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
