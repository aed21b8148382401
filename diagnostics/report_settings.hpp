// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
// The process-wide settings of failure reports: the stack-trace style, read
// when the first report needs it, and the flag of the one-time hint.
#pragma once

#include <optional>

#include "diagnostics/stack_trace_style.hpp"

namespace sum64 {

// Read from the environment at the first call; the first value resolved
// holds for the rest of the process.
StackTraceStyle stack_trace_style();

// True the first time only: the hint is written at most once per process.
bool take_hint() noexcept;

// The style if some report has resolved it. Tests only.
std::optional<StackTraceStyle> resolved_stack_trace_style() noexcept;

// Gives the process this style and hint flag for as long as it lives, and
// puts back what was there. Tests only.
class ReportSettingsOverride {
public:
    ReportSettingsOverride(StackTraceStyle style, bool hint_pending) noexcept;
    ReportSettingsOverride(const ReportSettingsOverride&) = delete;
    ReportSettingsOverride& operator=(const ReportSettingsOverride&) = delete;
    ~ReportSettingsOverride();

private:
    int previous_style_;
    bool previous_hint_;
};

}  // namespace sum64
