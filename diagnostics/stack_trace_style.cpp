// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
#include "diagnostics/stack_trace_style.hpp"

namespace sum64 {

StackTraceStyle style_of_setting(std::optional<std::string_view> setting) noexcept {
    if (!setting || *setting == "0") return StackTraceStyle::off;
    if (*setting == "full") return StackTraceStyle::full_trace;
    return StackTraceStyle::short_trace;
}

}  // namespace sum64
