// What a failure report writes after its message line.
#pragma once

#include <cstdint>

#include "diagnostics/stack_trace_style.hpp"

namespace sum64 {

// Style off: the hint line, the first time only. Otherwise the stack trace,
// short ones beginning at `failing_check` (see write_stack_trace).
void write_report_ending(StackTraceStyle style, std::uintptr_t failing_check);

}  // namespace sum64
