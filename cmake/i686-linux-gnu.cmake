# Cross build for Linux on 32-bit x86 with Debian's cross compiler. An
# x86-64 kernel runs the target's programs itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# Every program, the tests' too, links statically, so the build host needs
# no libraries of the target.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# The program is built for the i686 baseline, without SSE, and its SSE2 form
# in a target region of its own. GCC then notes, for every vector that a
# function takes or gives, that a build with SSE would pass it another way.
# No such function is called across the region's edge: the forms meet only
# through functions of pointers and integers (text/forms.hpp).
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
