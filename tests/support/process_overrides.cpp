#include "tests/support/process_overrides.hpp"

#include "diagnostics/failure_report.hpp"
#include "streams/process_streams.hpp"

namespace sum64 {

SystemOverride::SystemOverride(System& system) : previous_(process_streams().system) {
    auto& streams = process_streams();
    streams.system = &system;
    streams.reader.reset();
    streams.writer.reset();
}

SystemOverride::~SystemOverride() {
    auto& streams = process_streams();
    streams.system = previous_;
    streams.reader.reset();
    streams.writer.reset();
}

ReportStateOverride::ReportStateOverride(StackTraceSetting setting, bool hint_pending) noexcept
    : previous_setting_(report_state().setting.exchange(static_cast<int>(setting))),
      previous_hint_(report_state().hint_pending.exchange(hint_pending)) {}

ReportStateOverride::~ReportStateOverride() {
    report_state().setting.store(previous_setting_);
    report_state().hint_pending.store(previous_hint_);
}

bool stack_trace_setting_read() noexcept { return report_state().setting.load() != ReportState::unread; }

}  // namespace sum64
