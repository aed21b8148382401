#include "diagnostics/report_ending.hpp"

#include <atomic>

#include "diagnostics/stack_trace.hpp"
#include "streams/standard_streams.hpp"

namespace sum64 {
namespace {

std::atomic<bool> hint_pending{true};

}  // namespace

void write_report_ending(StackTraceStyle style, std::uintptr_t failing_check) noexcept {
    if (style != StackTraceStyle::off) {
        write_stack_trace(style, failing_check);
    } else if (hint_pending.exchange(false)) {
        (void)write_to_standard_error("note: run with SUM64_STACK_TRACE=1 to display a stack trace\n");
    }
}

}  // namespace sum64
