// What a test puts in place of the process's own state for as long as it
// lives: the system under the standard streams, and what failure reports
// keep. Linked into the test programs only, never into sum64.
#pragma once

#include "diagnostics/stack_trace.hpp"
#include "streams/system.hpp"

namespace sum64 {

// A scripted system under the streams, with a fresh reader and writer.
class SystemOverride {
public:
    explicit SystemOverride(System& system);
    SystemOverride(const SystemOverride&) = delete;
    SystemOverride& operator=(const SystemOverride&) = delete;
    ~SystemOverride();

private:
    System* previous_;
};

// This stack-trace setting, as if read already, and this state of the hint.
class ReportStateOverride {
public:
    ReportStateOverride(StackTraceSetting setting, bool hint_pending) noexcept;
    ReportStateOverride(const ReportStateOverride&) = delete;
    ReportStateOverride& operator=(const ReportStateOverride&) = delete;
    ~ReportStateOverride();

private:
    int previous_setting_;
    bool previous_hint_;
};

// Whether some report of this process has read SUM64_STACK_TRACE.
bool stack_trace_setting_read() noexcept;

}  // namespace sum64
