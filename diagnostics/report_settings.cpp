// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
#include "diagnostics/report_settings.hpp"

#include <atomic>

namespace sum64 {
namespace {

constexpr int unread = -1;

std::atomic<int> process_style{unread};
std::atomic<bool> hint_pending{true};

}  // namespace

StackTraceStyle stack_trace_style() {
    int style = process_style.load();
    if (style == unread) {
        const int read = static_cast<int>(style_of_setting(read_stack_trace_setting()));
        // Another thread may have resolved it meanwhile; its value wins.
        style = process_style.compare_exchange_strong(style, read) ? read : style;
    }
    return static_cast<StackTraceStyle>(style);
}

bool take_hint() noexcept { return hint_pending.exchange(false); }

std::optional<StackTraceStyle> resolved_stack_trace_style() noexcept {
    const int style = process_style.load();
    if (style == unread) return std::nullopt;
    return static_cast<StackTraceStyle>(style);
}

ReportSettingsOverride::ReportSettingsOverride(StackTraceStyle style, bool hint) noexcept
    : previous_style_(process_style.exchange(static_cast<int>(style))), previous_hint_(hint_pending.exchange(hint)) {}

ReportSettingsOverride::~ReportSettingsOverride() {
    process_style.store(previous_style_);
    hint_pending.store(previous_hint_);
}

}  // namespace sum64
