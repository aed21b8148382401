// The stack traces of the built program, with real standard handles, on both
// systems: every failure point's frame placed at its header's line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/end_to_end/outcome_checks.hpp"
#include "tests/end_to_end/run_program.hpp"
#include "tests/end_to_end/system_errors.hpp"
#include "tests/support/end_to_end_cases.hpp"
#include "tests/support/report_endings.hpp"

namespace sum64::end_to_end {
namespace {

struct FailurePoint {
    std::string name;
    std::string input;
    Input input_kind;
    Output output_kind;
    std::string report_lines;  // a pattern
};

// One run of every failure point that input and handles reach, by the table
// of cases, the refused read and the failed print; the growth beyond every
// size is the unit tests'.
std::vector<FailurePoint> failure_points() {
    std::vector<FailurePoint> points;
    for (const Case& c : portable_cases()) {
        if (c.status != 101) continue;
        points.push_back(
            {c.name, c.input, Input::pipe, Output::pipe, c.errors.substr(0, c.errors.size() - hint_line.size())});
    }
    points.push_back({"a refused read", "3 4\n", Input::write_only_file, Output::pipe,
                      report_lines("sum/main.cpp", read_failure(read_refused))});
    points.push_back({"a print to a pipe whose reader has gone", "3 4\n", Input::pipe, Output::reader_gone,
                      report_lines("streams/standard_streams.cpp", print_failure(broken_pipe))});
    return points;
}

// Test frameworks name a case by its name, not its bytes.
void PrintTo(const FailurePoint& point, std::ostream* out) { *out << point.name; }

class StackTrace : public ::testing::TestWithParam<FailurePoint> {};

TEST_P(StackTrace, PlacesTheFailurePointsFrameAtTheHeadersLine) {
    const FailurePoint& point = GetParam();
    for (const auto& [value, setting] :
         {std::pair{"1", StackTraceSetting::short_trace}, std::pair{"full", StackTraceSetting::full_trace}}) {
        SCOPED_TRACE(value);
        const Outcome outcome = run_program({{SUM64_PROGRAM},
                                             point.input,
                                             point.input_kind,
                                             point.output_kind,
                                             Output::pipe,
                                             {"SUM64_STACK_TRACE=" + std::string(value)}});
        EXPECT_EQ(outcome.status, 101) << how_it_ended(outcome);
        EXPECT_EQ(ending_problem(outcome.errors, point.report_lines, setting, ""), "") << printable(outcome.errors);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFailurePoint, StackTrace, ::testing::ValuesIn(failure_points()), case_name<FailurePoint>);

}  // namespace
}  // namespace sum64::end_to_end
