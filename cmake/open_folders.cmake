# sum64_open_folders(ROOT): ROOT and every folder below it become 0755, as a
# package's folders must be whatever the builder's umask, so that a user
# other than the one who installed it reads them. Links are left as they are.
function(sum64_open_folders root)
  file(GLOB_RECURSE paths LIST_DIRECTORIES true "${root}/*")
  set(folders "${root}")
  foreach(path IN LISTS paths)
    if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
      list(APPEND folders "${path}")
    endif()
  endforeach()
  file(CHMOD ${folders} DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()
