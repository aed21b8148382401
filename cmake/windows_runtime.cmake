# The MinGW-w64 runtime that the Windows build links, copied without its
# DWARF. The linker writes our debug information to the PDB, but keeps in the
# program every DWARF section of its inputs, and Debian's runtime objects
# carry some: copied without it, the program holds no DWARF at all, its
# names come from the PDB alone, as on Windows, and it stays small. Found
# first by the compiler's driver, for its start-up objects (-B) and its
# libraries (-L); what is not copied here is found where it lies. Named
# relative to the folder where the program is linked, since the PDB keeps the
# names of the linked files: so it is the same from any folder.
set(runtime_folder "${CMAKE_BINARY_DIR}/windows_runtime")
file(MAKE_DIRECTORY "${runtime_folder}")
foreach(piece crt2.o crt2u.o crtbegin.o crtend.o libmingw32.a libmingwex.a libmsvcrt.a libmoldname.a libpthread.a
    libadvapi32.a libshell32.a libuser32.a libkernel32.a libntdll.a)
  set(original "${CMAKE_FIND_ROOT_PATH}/lib/${piece}")
  set(copy "${runtime_folder}/${piece}")
  if(NOT EXISTS "${copy}" OR "${original}" IS_NEWER_THAN "${copy}")
    execute_process(COMMAND "${CMAKE_OBJCOPY}" --strip-debug "${original}" "${copy}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
target_link_options(sum64 PRIVATE -Bwindows_runtime/ -Lwindows_runtime)
