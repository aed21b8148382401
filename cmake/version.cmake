# SUM64_VERSION, the version every package, the manual page and the Windows
# resource name. A commit tagged v${PROJECT_VERSION} is that release; any
# other commit is a snapshot named for its date and commit, which sorts after
# the last release and before the next:
#   1.0.0~git20261221.19dfced   before the tag v1.0.0 exists
#   1.0.0+git20261221.19dfced   after it, until project() names 1.0.1
# Without git or its history (a tarball), the version of project() stands. A
# distribution's build sets SUM64_VERSION itself, to its own upstream version.
set(SUM64_VERSION "" CACHE STRING "The version of the packages; empty: from project() and the git history")

function(sum64_git_version result)
  set(${result} "" PARENT_SCOPE)
  find_program(SUM64_GIT git)
  if(NOT SUM64_GIT)
    return()
  endif()
  execute_process(COMMAND "${SUM64_GIT}" -C "${CMAKE_SOURCE_DIR}" log -1 --date=format-local:%Y%m%d --format=%cd.%h --abbrev=7
    OUTPUT_VARIABLE snapshot OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE log_result ERROR_QUIET
    ENCODING UTF-8)
  # A tarball inside some other repository is not its own history.
  execute_process(COMMAND "${SUM64_GIT}" -C "${CMAKE_SOURCE_DIR}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE top_result ERROR_QUIET)
  if(NOT log_result EQUAL 0 OR NOT top_result EQUAL 0)
    return()
  endif()
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${CMAKE_SOURCE_DIR}" source)
  if(NOT top STREQUAL source)
    return()
  endif()

  # A new commit, checkout or tag configures the build again, for its
  # version and for the packages' date (cmake/packaging.cmake), even where
  # SUM64_VERSION is given.
  execute_process(COMMAND "${SUM64_GIT}" -C "${CMAKE_SOURCE_DIR}" rev-parse --absolute-git-dir --git-common-dir
    OUTPUT_VARIABLE git_dirs OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REPLACE "\n" ";" git_dirs "${git_dirs}")
  foreach(dependency IN ITEMS logs/HEAD refs/tags packed-refs)
    foreach(git_dir IN LISTS git_dirs)
      cmake_path(ABSOLUTE_PATH git_dir BASE_DIRECTORY "${CMAKE_SOURCE_DIR}")
      if(EXISTS "${git_dir}/${dependency}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/${dependency}")
      endif()
    endforeach()
  endforeach()

  set(tag "v${PROJECT_VERSION}")
  execute_process(COMMAND "${SUM64_GIT}" -C "${CMAKE_SOURCE_DIR}" tag --points-at HEAD --list "${tag}"
    OUTPUT_VARIABLE tagged OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(tagged STREQUAL tag)
    set(${result} "${PROJECT_VERSION}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND "${SUM64_GIT}" -C "${CMAKE_SOURCE_DIR}" merge-base --is-ancestor "${tag}" HEAD
    RESULT_VARIABLE after_release OUTPUT_QUIET ERROR_QUIET)
  if(after_release EQUAL 0)
    set(${result} "${PROJECT_VERSION}+git${snapshot}" PARENT_SCOPE)
  else()
    set(${result} "${PROJECT_VERSION}~git${snapshot}" PARENT_SCOPE)
  endif()
endfunction()

# The commit's date as UTC, whatever the builder's time zone.
set(builder_time_zone "$ENV{TZ}")
set(ENV{TZ} UTC0)
sum64_git_version(git_version)
set(ENV{TZ} "${builder_time_zone}")
if(NOT SUM64_VERSION)
  set(SUM64_VERSION "${git_version}")
endif()
if(NOT SUM64_VERSION)
  set(SUM64_VERSION "${PROJECT_VERSION}")
endif()
if(NOT SUM64_VERSION MATCHES "^${PROJECT_VERSION}([~+][0-9A-Za-z.+~]+)?$")
  message(FATAL_ERROR "SUM64_VERSION ${SUM64_VERSION} is not version ${PROJECT_VERSION} of project()")
endif()
message(STATUS "sum64 version ${SUM64_VERSION}")
