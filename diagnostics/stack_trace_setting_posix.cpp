// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
// POSIX side of the stack-trace setting: the process environment.
#include <cstdlib>

#include "diagnostics/stack_trace_style.hpp"

namespace sum64 {

std::optional<std::string> read_stack_trace_setting() {
    const char* const value = std::getenv("SUM64_STACK_TRACE");
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace sum64
