// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
// What keeps failure reports apart: the per-thread mark of a report in
// progress, and the one lock that reports are written under.
#pragma once

#include <mutex>

#include "base/fatal_failure.hpp"

namespace sum64 {

// Marks the calling thread as writing a report for as long as it lives. A
// failure raised while the mark is set cannot be reported in full: its
// three-line notice is written and the process ends at once.
class InReportMark {
public:
    explicit InReportMark(const FatalFailure& failure);
    InReportMark(const InReportMark&) = delete;
    InReportMark& operator=(const InReportMark&) = delete;
    ~InReportMark();
};

// Held while one report (header, message, and hint or trace) is written.
std::mutex& report_lock() noexcept;

}  // namespace sum64
