# Cross build for 64-bit Windows: clang 16 for the MinGW-w64 target, on the
# runtime and C++ library of MinGW-w64 GCC 12 of the posix thread model
# (linked statically, so no DLL but the system's), linked by lld 16, which
# writes the program's debug information as a PDB beside it: the one form
# the system's debug-help library reads. lld 14, this system's default
# ld.lld, refuses clang 16's objects.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER clang-16)
set(CMAKE_C_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-ar)
set(CMAKE_RANLIB x86_64-w64-mingw32-ranlib)
set(CMAKE_OBJCOPY x86_64-w64-mingw32-objcopy)
set(CMAKE_OBJDUMP x86_64-w64-mingw32-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC's folder of that runtime, asked of that GCC: clang does not find it
# under the name the system gives it (12-posix).
set(SUM64_RUNTIME_COMPILER x86_64-w64-mingw32-g++-posix)
execute_process(COMMAND ${SUM64_RUNTIME_COMPILER} -print-libgcc-file-name
  OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(SUM64_MINGW_GCC_FOLDER "${libgcc}" DIRECTORY)
set(libstdcxx_headers "${SUM64_MINGW_GCC_FOLDER}/include/c++")
# Our thread-local variables take the system's slots. GCC's library keeps
# its own in emulated form, under other symbols: should code inlined from its
# headers reach one, the link fails. (clang's emulated form is no way out:
# its CodeView names the variable's plain symbol, which nothing defines.)
set(CMAKE_CXX_FLAGS_INIT "-isystem ${libstdcxx_headers} -isystem ${libstdcxx_headers}/x86_64-w64-mingw32 \
-isystem ${libstdcxx_headers}/backward")
# With the threads of GCC's C++ library, which clang's driver does not add;
# the linker takes what it needs from a library named before the objects too.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld --ld-path=ld.lld-16 -L${SUM64_MINGW_GCC_FOLDER} -Wl,-Bstatic,-lpthread")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")
