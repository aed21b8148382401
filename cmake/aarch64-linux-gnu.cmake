# Cross build for Linux on aarch64 with Debian's cross compiler. The tests run
# the target's programs under user-mode emulation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Without it the build still builds, and its tests are skipped, saying why.
find_program(SUM64_EMULATOR qemu-aarch64)
if(SUM64_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SUM64_EMULATOR})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
endif()
# Every program, the tests' too, links statically, so the emulator needs no
# libraries of the target.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
