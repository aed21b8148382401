// What a run must end with, worked out from the rules with the second
// implementations, and the check of what a run wrote to standard error.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace sum64::reference {

enum class FailurePoint { none, read, token, first_element, second_element, overflow, print };

struct RunOutcome {
    int status;
    std::string output;
    FailurePoint failure;
    std::string message;  // of the report, when the run fails
};

// The run on these bytes of standard input, read whole and written freely.
RunOutcome expected_run(std::string_view input);

// The source file that holds each failure point's check.
std::string_view failure_file(FailurePoint point);

inline constexpr std::string_view hint_line = "note: run with SUM64_STACK_TRACE=1 to display a stack trace\n";
inline constexpr std::string_view pending_notice =
    "fatal runtime error: I/O error: operation failed to complete synchronously, aborting\n";

struct ExpectedErrors {
    enum class Shape { nothing, report, notice };
    Shape shape = Shape::nothing;
    FailurePoint failure = FailurePoint::none;
    std::string message;
    bool report_raised = false;  // a report was made, even if none of it arrived
};

// Compares the standard error of runs made in one process with what each
// should hold. A report's header names its failure point's file and one
// position per failure point, the same in every run, no two alike; the hint
// may follow a report made, at most once in the process.
class ErrorsCheck {
public:
    // Empty when they agree; otherwise what differs.
    std::string differences(std::string_view errors, const ExpectedErrors& expected);

private:
    std::map<FailurePoint, std::string> positions_;
    int hints_ = 0;
};

}  // namespace sum64::reference
