// Layer diagnostics/.
// The failure report, in one place: the header that names the thread and the
// failed check's position, the message, then the one-time hint or the stack
// trace, one report at a time. raise_fatal (base/fatal_failure.hpp) writes it
// and throws; a failure raised while a report is written gets the short
// header of its own and ends the process at once.
#pragma once

#include <atomic>
#include <string_view>

#include "diagnostics/stack_trace.hpp"

namespace sum64 {

// What reports keep for the rest of the process: SUM64_STACK_TRACE, read
// when the first report needs it, and whether the hint is still to come.
struct ReportState {
    static constexpr int unread = -1;

    std::atomic<int> setting{unread};  // a StackTraceSetting once read
    std::atomic<bool> hint_pending{true};
};

ReportState& report_state() noexcept;

// Records the calling thread as the main thread and tells the system its
// name, where the system has a place for it.
void name_main_thread() noexcept;

// "main" on the main thread; "<unknown>" on a thread without a name.
std::string_view current_thread_name() noexcept;

}  // namespace sum64
