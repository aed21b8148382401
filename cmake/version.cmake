# SUM64_VERSION, the version every package, the manual page and the Windows
# resource name. It is read from the tree and its commits, never from a tag,
# which a clone may not have. The release of project()'s version is the last
# commit that changed that version, or a heading or signature line of
# debian/changelog (a new entry on top, or the top one dated again at
# release); that commit builds the version itself. A later commit is a
# snapshot of it, named for the count of commits since the release, which
# orders snapshots even of one day, then for its date in UTC and its hash:
#   1.0.0                          the release commit
#   1.0.0+42.git20261221.a71308b   42 commits later; sorts before 1.0.1
# SUM64_SNAPSHOT_COMMITS is that count, 0 on the release: the fourth number
# of the Windows version.
#
# A tarball has no history: it names its commit's version in .tarball-version,
# which the command that makes it writes, and without that file project()'s
# version stands. A distribution's build sets SUM64_VERSION itself, to its
# own upstream version.
#
#   cmake -P cmake/version.cmake   prints the version of the tree it is in
set(sum64_snapshot_files CMakeLists.txt debian/changelog)
set(sum64_release_lines "^(project\\(sum64 VERSION |sum64 \\(| -- )")

# What git ARGUMENTS... print in SOURCE, into OUTPUT.
function(sum64_git output source)
  execute_process(COMMAND "${SUM64_GIT}" -C "${source}" ${ARGN}
    OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ${ARGN} failed in ${source}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

# Whether SOURCE is the top of a git work tree, a tarball inside some other
# repository being no history of its own.
function(sum64_has_history source result)
  set(${result} FALSE PARENT_SCOPE)
  find_program(SUM64_GIT git)
  if(NOT SUM64_GIT)
    return()
  endif()
  execute_process(COMMAND "${SUM64_GIT}" -C "${source}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    return()
  endif()
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${source}" source)
  if(top STREQUAL source)
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

function(sum64_tree_version source project_version result)
  sum64_has_history("${source}" history)
  if(NOT history)
    set(version "${project_version}")
    if(EXISTS "${source}/.tarball-version")
      file(STRINGS "${source}/.tarball-version" version LIMIT_COUNT 1)
    endif()
    set(${result} "${version}" PARENT_SCOPE)
    return()
  endif()

  sum64_git(shallow "${source}" rev-parse --is-shallow-repository)
  if(shallow STREQUAL "true")
    message(FATAL_ERROR "${source} is a shallow clone, which does not hold the commits that name its version: "
      "fetch them (git fetch --unshallow), or set SUM64_VERSION")
  endif()
  sum64_git(release "${source}" log -1 --topo-order --format=%H "-G${sum64_release_lines}"
    -- ${sum64_snapshot_files})
  if(release STREQUAL "")
    message(FATAL_ERROR "no commit of ${source} sets the version of CMakeLists.txt")
  endif()
  sum64_git(commits "${source}" rev-list --count "${release}..HEAD")
  if(commits EQUAL 0)
    set(${result} "${project_version}" PARENT_SCOPE)
    return()
  endif()
  # The commit's date as UTC, whatever the builder's time zone, and its hash
  # cut to a fixed length, which no clone's other objects lengthen.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC0
      "${SUM64_GIT}" -C "${source}" log -1 --date=format-local:%Y%m%d --format=%cd
    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  sum64_git(hash "${source}" rev-parse HEAD)
  string(SUBSTRING "${hash}" 0 7 hash)
  set(${result} "${project_version}+${commits}.git${date}.${hash}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH source)
  file(STRINGS "${source}/CMakeLists.txt" project_line REGEX "^project\\(sum64 VERSION " LIMIT_COUNT 1)
  if(NOT project_line MATCHES "VERSION ([0-9.]+)")
    message(FATAL_ERROR "CMakeLists.txt names no version in project()")
  endif()
  sum64_tree_version("${source}" "${CMAKE_MATCH_1}" version)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${version}")
  return()
endif()

set(SUM64_VERSION "" CACHE STRING "The version of the packages; empty: the tree's own, from its commits")
sum64_tree_version("${CMAKE_SOURCE_DIR}" "${PROJECT_VERSION}" tree_version)
if(NOT SUM64_VERSION)
  set(SUM64_VERSION "${tree_version}")
elseif(NOT SUM64_VERSION STREQUAL tree_version)
  message(WARNING "SUM64_VERSION is ${SUM64_VERSION}, but the tree is ${tree_version}")
endif()
if(NOT SUM64_VERSION MATCHES "^${PROJECT_VERSION}([~+][0-9A-Za-z.+~]+)?$")
  message(FATAL_ERROR "SUM64_VERSION ${SUM64_VERSION} is not version ${PROJECT_VERSION} of project()")
endif()
set(SUM64_SNAPSHOT_COMMITS 0)
if(SUM64_VERSION MATCHES "^${PROJECT_VERSION}\\+([0-9]+)(\\.|$)")
  set(SUM64_SNAPSHOT_COMMITS ${CMAKE_MATCH_1})
endif()
if(WIN32 AND SUM64_SNAPSHOT_COMMITS GREATER 65535)
  message(FATAL_ERROR "${SUM64_VERSION} is more commits after its release than the Windows version's 65535")
endif()
message(STATUS "sum64 version ${SUM64_VERSION}")

# A new commit or checkout configures the build again, for its version and
# for the packages' date (cmake/packaging.cmake), even where SUM64_VERSION is
# given.
sum64_has_history("${CMAKE_SOURCE_DIR}" history)
if(history)
  execute_process(COMMAND "${SUM64_GIT}" -C "${CMAKE_SOURCE_DIR}" rev-parse --absolute-git-dir
    OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  foreach(dependency IN ITEMS HEAD logs/HEAD)
    if(EXISTS "${git_dir}/${dependency}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/${dependency}")
    endif()
  endforeach()
endif()
