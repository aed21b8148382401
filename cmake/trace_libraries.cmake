# What the stack trace reads with, taken from the compiler's own folder: the
# demangler that writes through a callback (the shared libstdc++ does not
# export it, so its one object is taken out of the static support library) and,
# on POSIX, GCC's debug-information reader libbacktrace. clang finds GCC's
# copies too, but for another target only the GCC of that target knows them:
# a toolchain file names it as SUM64_RUNTIME_COMPILER.
if(NOT SUM64_RUNTIME_COMPILER)
  set(SUM64_RUNTIME_COMPILER ${CMAKE_CXX_COMPILER})
endif()

function(sum64_compiler_file variable name)
  execute_process(COMMAND ${SUM64_RUNTIME_COMPILER} -print-file-name=${name}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${SUM64_RUNTIME_COMPILER} has no ${name} in its own folder")
  endif()
  set(${variable} "${path}" PARENT_SCOPE)
endfunction()

sum64_compiler_file(support_library libsupc++.a)
set(demangler_object "${CMAKE_BINARY_DIR}/compiler_objects/cp-demangle.o")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/compiler_objects")
# Taken out again only from a newer library: an object made anew by every
# configure (as a new commit makes one) relinked the program, while tests ran it.
if(NOT EXISTS "${demangler_object}" OR "${support_library}" IS_NEWER_THAN "${demangler_object}")
  execute_process(COMMAND ${CMAKE_AR} x "${support_library}" cp-demangle.o
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/compiler_objects" COMMAND_ERROR_IS_FATAL ANY)
endif()
target_sources(sum64_core PRIVATE "${demangler_object}")

if(NOT WIN32)
  sum64_compiler_file(backtrace_library libbacktrace.a)
  # Its header alone, not the compiler's whole folder of headers, which would
  # shadow another compiler's own.
  get_filename_component(backtrace_folder "${backtrace_library}" DIRECTORY)
  configure_file("${backtrace_folder}/include/backtrace.h" "${CMAKE_BINARY_DIR}/compiler_headers/backtrace.h" COPYONLY)
  target_include_directories(sum64_core PRIVATE "${CMAKE_BINARY_DIR}/compiler_headers")
  target_link_libraries(sum64_core PUBLIC "${backtrace_library}")
  # Every file the reader opens goes through our checked open first.
  target_link_options(sum64_core INTERFACE "LINKER:--wrap=backtrace_open")
endif()
