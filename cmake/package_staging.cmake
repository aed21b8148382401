# Run by cpack after it has installed the Windows program into its staging
# folder, before it makes the zip. Folders that the install made implicitly
# take the builder's umask, which the zip must not carry.
include("${CMAKE_CURRENT_LIST_DIR}/open_folders.cmake")

sum64_open_folders("${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
