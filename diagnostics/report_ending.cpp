// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
#include "diagnostics/report_ending.hpp"

#include "diagnostics/report_settings.hpp"
#include "diagnostics/stack_trace.hpp"
#include "streams/standard_streams.hpp"

namespace sum64 {

void write_report_ending(StackTraceStyle style, const TraceBounds& bounds) {
    if (style != StackTraceStyle::off) {
        write_stack_trace(style, bounds);
    } else if (take_hint()) {
        (void)write_to_standard_error("note: run with SUM64_STACK_TRACE=1 to display a stack trace\n");
    }
}

}  // namespace sum64
