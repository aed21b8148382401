// Layer diagnostics/.
// The platform's halves of the failure report (failure_report_posix.cpp,
// failure_report_windows.cpp), for failure_report.cpp alone.
#pragma once

#include <optional>
#include <string>

namespace sum64 {

// SUM64_STACK_TRACE as UTF-8, or nothing when it is not set.
std::optional<std::string> read_stack_trace_variable();

// The main thread's name for the system's own tools.
void describe_thread_to_system() noexcept;

}  // namespace sum64
