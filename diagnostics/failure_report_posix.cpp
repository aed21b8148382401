// Layer diagnostics/.
// POSIX side of the failure report: the variable is in the process
// environment, and the main thread's system name is the program's own name,
// which tools look processes up by, so it is left alone.
#include <cstdlib>

#include "diagnostics/failure_report_platform.hpp"

namespace sum64 {

std::optional<std::string> read_stack_trace_variable() {
    const char* const value = std::getenv("SUM64_STACK_TRACE");
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void describe_thread_to_system() noexcept {}

}  // namespace sum64
