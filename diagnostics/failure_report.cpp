// Layer diagnostics/.
#include "diagnostics/failure_report.hpp"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "base/fatal_failure.hpp"
#include "base/number_text.hpp"
#include "diagnostics/failure_report_platform.hpp"
#include "streams/standard_streams.hpp"

namespace sum64 {

// The program's entry, in the layer above: a short trace ends with its
// caller. Declared, not included, as raise_fatal is for the layers below.
int process_entry();

namespace {

thread_local bool is_main_thread = false;
thread_local bool reporting = false;

// Exact, case-sensitive and untrimmed: not set or "0" is off, "full" is full,
// every other value (the empty one too) is short.
StackTraceSetting setting_of_variable(const std::optional<std::string>& value) noexcept {
    if (!value || *value == "0") return StackTraceSetting::off;
    if (*value == "full") return StackTraceSetting::full_trace;
    return StackTraceSetting::short_trace;
}

// Read at the first report; the first value resolved holds for the rest of
// the process.
StackTraceSetting stack_trace_setting() {
    std::atomic<int>& kept = report_state().setting;
    int setting = kept.load();
    if (setting == ReportState::unread) {
        const int read = static_cast<int>(setting_of_variable(read_stack_trace_variable()));
        // Another thread may have resolved it meanwhile; its value wins.
        setting = kept.compare_exchange_strong(setting, read) ? read : setting;
    }
    return static_cast<StackTraceSetting>(setting);
}

// The report of a failure raised while this thread writes one. Built from
// fixed text and numbers only: whatever broke the report may have been the
// heap.
[[noreturn]] void abort_failure_during_report(const FatalFailure& failure) {
    const SourcePosition& position = failure.position();
    const NumberText line = NumberText::decimal(position.line);
    const NumberText column = NumberText::decimal(position.column);
    const std::string_view pieces[] = {
        "failed at ", position.file,
        ":",          line.view(),
        ":",          column.view(),
        ":\n",        failure.is_fixed() ? failure.message() : std::string_view(),
        "\n",         "thread failed again while reporting a failure; aborting\n",
    };
    for (const std::string_view piece : pieces) {
        if (!write_to_standard_error(piece)) break;
    }
    abort_process();
}

// Marks the calling thread as writing a report for as long as it lives.
class InReportMark {
public:
    explicit InReportMark(const FatalFailure& failure) {
        if (reporting) abort_failure_during_report(failure);
        reporting = true;
    }
    InReportMark(const InReportMark&) = delete;
    InReportMark& operator=(const InReportMark&) = delete;
    ~InReportMark() { reporting = false; }
};

// Held while one report (header, message, and hint or trace) is written.
std::mutex& report_lock() noexcept {
    static std::mutex lock;
    return lock;
}

// The header and message lines, in one write where they fit.
void write_header(const FatalFailure& failure) {
    const SourcePosition& position = failure.position();
    const NumberText line = NumberText::decimal(position.line);
    const NumberText column = NumberText::decimal(position.column);
    const std::array<std::string_view, 12> pieces = {
        "\n",        "thread '", current_thread_name(), "' failed at ", position.file,     ":",
        line.view(), ":",        column.view(),         ":\n",          failure.message(), "\n",
    };

    std::size_t length = 0;
    for (const std::string_view piece : pieces) length += piece.size();
    std::array<char, 512> report{};
    if (length <= report.size()) {
        char* end = report.data();
        for (const std::string_view piece : pieces) end += piece.copy(end, piece.size());
        (void)write_to_standard_error(std::string_view(report.data(), length));
        return;
    }
    for (const std::string_view piece : pieces) {
        if (!write_to_standard_error(piece)) return;
    }
}

// Setting off: the hint, after the first report only. Otherwise the trace.
void write_ending(StackTraceSetting setting, const TraceBounds& bounds) {
    if (setting != StackTraceSetting::off) {
        write_stack_trace(setting, bounds);
    } else if (report_state().hint_pending.exchange(false)) {
        (void)write_to_standard_error("note: run with SUM64_STACK_TRACE=1 to display a stack trace\n");
    }
}

}  // namespace

ReportState& report_state() noexcept {
    constinit static ReportState state;
    return state;
}

void name_main_thread() noexcept {
    describe_thread_to_system();
    is_main_thread = true;
}

std::string_view current_thread_name() noexcept { return is_main_thread ? "main" : "<unknown>"; }

// Kept out of line: its return address marks the frame of the failed check.
[[gnu::noinline]] void raise_fatal(FatalFailure failure) {
    const TraceBounds bounds{reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)),
                             reinterpret_cast<std::uintptr_t>(&process_entry)};
    {
        const InReportMark mark(failure);
        const StackTraceSetting setting = stack_trace_setting();
        const std::lock_guard lock(report_lock());
        write_header(failure);
        write_ending(setting, bounds);
    }
    throw failure;
}

}  // namespace sum64
