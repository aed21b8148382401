// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
// The stack trace of a failure report.
#pragma once

#include <cstdint>

#include "diagnostics/stack_trace_style.hpp"

namespace sum64 {

// Where a short trace begins and ends: the program's own frames.
struct TraceBounds {
    std::uintptr_t failing_check;  // the return address into the function whose check failed
    std::uintptr_t entry;          // the first byte of the process entry: its caller is the last frame
};

// Writes "stack backtrace:", then for every frame its index, address and,
// where they are known, the function's name and below it the source position;
// a call inlined at the address is a frame of its own. The short style shows
// only the frames within `bounds` and ends with its closing note. No heap
// memory: the demangler writes into a buffer on the stack, and the debug
// information is read into memory mapped for it (on POSIX).
void write_stack_trace(StackTraceStyle style, const TraceBounds& bounds);

}  // namespace sum64
