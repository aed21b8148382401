// The stack trace of a failure report.
#pragma once

#include <cstdint>

#include "diagnostics/stack_trace_style.hpp"

namespace sum64 {

// Writes "stack backtrace:", a line per frame (index, address and, where it
// is found, the function's name) and, for the short style, the closing note.
// The short style begins at the frame of `failing_check` (the return address
// into the function whose check failed), leaving out the reporting machinery.
// No heap memory but the demangler's, which may fail: the raw name then stands.
void write_stack_trace(StackTraceStyle style, std::uintptr_t failing_check);

}  // namespace sum64
