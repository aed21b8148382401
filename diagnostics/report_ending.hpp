// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
// What a failure report writes after its message line.
#pragma once

#include "diagnostics/stack_trace.hpp"
#include "diagnostics/stack_trace_style.hpp"

namespace sum64 {

// Style off: the hint line, the first time only. Otherwise the stack trace,
// short ones within `bounds` (see write_stack_trace).
void write_report_ending(StackTraceStyle style, const TraceBounds& bounds);

}  // namespace sum64
