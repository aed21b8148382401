#include "diagnostics/stack_trace_style.hpp"

#include <atomic>

namespace sum64 {
namespace {

constexpr int unread = -1;

std::atomic<int> process_style{unread};

}  // namespace

StackTraceStyle style_of_setting(std::optional<std::string_view> setting) noexcept {
    if (!setting || *setting == "0") return StackTraceStyle::off;
    if (*setting == "full") return StackTraceStyle::full_trace;
    return StackTraceStyle::short_trace;
}

StackTraceStyle stack_trace_style() {
    int style = process_style.load();
    if (style == unread) {
        const int read = static_cast<int>(style_of_setting(read_stack_trace_setting()));
        // Another thread may have resolved it meanwhile; its value wins.
        style = process_style.compare_exchange_strong(style, read) ? read : style;
    }
    return static_cast<StackTraceStyle>(style);
}

std::optional<StackTraceStyle> resolved_stack_trace_style() noexcept {
    const int style = process_style.load();
    if (style == unread) return std::nullopt;
    return static_cast<StackTraceStyle>(style);
}

}  // namespace sum64
