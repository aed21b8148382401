// Layer diagnostics/.
// The stack trace of a failure report.
#pragma once

#include <cstdint>

namespace sum64 {

// What follows the message line of a failure report, as SUM64_STACK_TRACE
// asks: nothing but the one-time hint, a short trace or a full one.
enum class StackTraceSetting { off, short_trace, full_trace };

// Where a short trace begins and ends: the program's own frames.
struct TraceBounds {
    std::uintptr_t failing_check;  // the return address into the function whose check failed
    std::uintptr_t entry;          // the first byte of the process entry: its caller is the last frame
};

// Writes "stack backtrace:", then for every frame its index, address and,
// where they are known, the function's name and below it the source position;
// a call inlined at the address is a frame of its own. A short trace shows
// only the frames within `bounds` and ends with its closing note. No heap
// memory: the demangler writes into a buffer on the stack, and the debug
// information is read into memory mapped for it (on POSIX).
void write_stack_trace(StackTraceSetting setting, const TraceBounds& bounds);

}  // namespace sum64
