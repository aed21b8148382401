// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
#include "diagnostics/report_guard.hpp"

#include <string_view>

#include "base/number_text.hpp"
#include "streams/standard_streams.hpp"

namespace sum64 {
namespace {

thread_local bool reporting = false;

// Built from fixed text and numbers only: whatever broke the report may have
// been the heap.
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

}  // namespace

InReportMark::InReportMark(const FatalFailure& failure) {
    if (reporting) abort_failure_during_report(failure);
    reporting = true;
}

InReportMark::~InReportMark() { reporting = false; }

std::mutex& report_lock() noexcept {
    static std::mutex lock;
    return lock;
}

}  // namespace sum64
