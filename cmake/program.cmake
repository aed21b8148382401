# A program on the product's code, as the program itself and the probe of
# its diagnostics are: sum64_program(NAME LIBRARY SOURCE...), where LIBRARY
# is sum64_core for the program and the test-only library for the probe.
function(sum64_program name library)
  add_executable(${name} ${ARGN})
  # main keeps a frame of its own, so that a stack trace shows it.
  target_compile_options(${name} PRIVATE -fno-optimize-sibling-calls)
  target_link_libraries(${name} PRIVATE ${library})
  if(SUM64_STATIC)
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()
