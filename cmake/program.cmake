# A program on the product's code, as the program itself and the probe of
# its diagnostics are: sum64_program(NAME SOURCE...).
function(sum64_program name)
  add_executable(${name} ${ARGN})
  # main keeps a frame of its own, so that a stack trace shows it.
  target_compile_options(${name} PRIVATE -fno-optimize-sibling-calls)
  target_link_libraries(${name} PRIVATE sum64_core)
  if(SUM64_STATIC)
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()
