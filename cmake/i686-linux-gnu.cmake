# Cross build for Linux on 32-bit x86 with Debian's cross compiler. An
# x86-64 kernel runs the target's programs itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# Every program, the tests' too, links statically, so the build host needs
# no libraries of the target.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
