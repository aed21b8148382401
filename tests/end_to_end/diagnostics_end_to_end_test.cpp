// The diagnostics of the built program and of the test-only probe, with real
// standard handles, on both systems: what follows a report by the stack-trace
// setting, the one-time hint, and the last-resort ends (a failure during a
// report, an exhausted stack, refused allocations) with the way the process
// ends.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/end_to_end/outcome_checks.hpp"
#include "tests/end_to_end/run_program.hpp"
#include "tests/end_to_end/system_errors.hpp"
#include "tests/support/end_to_end_cases.hpp"
#include "tests/support/refused_allocation.hpp"
#include "tests/support/report_endings.hpp"

namespace sum64::end_to_end {
namespace {

constexpr std::string_view bad_token = "请输入有效整数: IntegerParseError { kind: InvalidDigit }";

std::vector<std::string> setting(const std::optional<std::string>& value) {
    if (!value) return {};
    return {"SUM64_STACK_TRACE=" + *value};
}

Outcome run(std::vector<std::string> command, std::string input, std::vector<std::string> environment = {},
            Output error_kind = Output::pipe) {
    return run_program(
        {std::move(command), std::move(input), Input::pipe, Output::pipe, error_kind, std::move(environment)});
}

Outcome run_probe(std::string mode, std::string input = "", std::vector<std::string> environment = {},
                  Output error_kind = Output::pipe) {
    return run({SUM64_PROBE, std::move(mode)}, std::move(input), std::move(environment), error_kind);
}

void expect_errors(const Outcome& outcome, std::string_view pattern) {
    EXPECT_TRUE(matches_pattern(pattern, outcome.errors))
        << "stderr: " << printable(outcome.errors) << "\nwanted: " << printable(pattern);
}

class StackTraceSetting : public ::testing::TestWithParam<SettingCase> {};

TEST_P(StackTraceSetting, DecidesWhatFollowsTheReport) {
    const auto& c = GetParam();
    const Outcome bad = run({SUM64_PROGRAM}, "x\n", setting(c.value));
    EXPECT_EQ(bad.status, 101) << how_it_ended(bad);
    EXPECT_EQ(ending_problem(bad.errors, report_lines("sum/main.cpp", bad_token), c.setting, "run_sum_command"), "")
        << printable(bad.errors);

    // The check of the print sits in another source file than the run.
    const Outcome unprinted =
        run_program({{SUM64_PROGRAM}, "3 4\n", Input::pipe, Output::reader_gone, Output::pipe, setting(c.value)});
    EXPECT_EQ(unprinted.status, 101) << how_it_ended(unprinted);
    EXPECT_EQ(ending_problem(unprinted.errors, report_lines("streams/standard_streams.cpp", print_failure(broken_pipe)),
                             c.setting, "print_or_raise"),
              "")
        << printable(unprinted.errors);

    // A successful run never gets as far as the setting.
    expect_outcome(run({SUM64_PROGRAM}, "3 4\n", setting(c.value)), "7\n", "", 0);
}

INSTANTIATE_TEST_SUITE_P(Table, StackTraceSetting, ::testing::ValuesIn(stack_trace_setting_cases()),
                         case_name<SettingCase>);

// The probe runs the entry twice; the second run reads the second line.
TEST(Hint, OnlyTheFirstReportOfAProcessHasIt) {
    expect_outcome(run_probe("two-runs", "x\ny\n"), "",
                   report("sum/main.cpp", bad_token) + report_lines("sum/main.cpp", bad_token), 101);
}

TEST(Hint, EveryReportOfAProcessHasItsTrace) {
    const Outcome outcome = run_probe("two-runs", "x\ny\n", {"SUM64_STACK_TRACE=1"});
    const std::size_t second = outcome.errors.find("\nthread 'main' failed", 1);
    ASSERT_NE(second, std::string::npos) << printable(outcome.errors);
    for (const std::string_view one_report :
         {std::string_view(outcome.errors).substr(0, second), std::string_view(outcome.errors).substr(second)}) {
        EXPECT_EQ(ending_problem(one_report, report_lines("sum/main.cpp", bad_token),
                                 sum64::StackTraceSetting::short_trace, "run_sum_command"),
                  "")
            << printable(outcome.errors);
    }
}

TEST(FailureDuringReport, WritesThreeLinesAndAbortsAtOnce) {
    const struct {
        std::string mode;
        std::string message_line;
    } cases[] = {
        {"fail-during-report-fixed", "raised inside the report"},
        {"fail-during-report-built", ""},  // a built message is not written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        for (const auto& value : {std::optional<std::string>(), std::optional<std::string>("full")}) {
            const Outcome outcome = run_probe(c.mode, "x\n", setting(value));
            expect_errors(outcome, "failed at tests/support/diagnostics_probe.cpp:#:#:\n" + c.message_line +
                                       "\nthread failed again while reporting a failure; aborting\n");
            EXPECT_EQ(outcome.output, "");
            EXPECT_TRUE(ended_by_abort(outcome)) << how_it_ended(outcome);
        }
    }
}

TEST(StackOverflow, WritesTheNoticeAndTheSystemEndsTheProcess) {
    const Outcome outcome = run_probe("exhaust-stack");
    EXPECT_EQ(outcome.errors, "\nthread 'main' has overflowed its stack\n");
    EXPECT_TRUE(ended_by_stack_overflow(outcome)) << how_it_ended(outcome);

    const Outcome unseen = run_probe("exhaust-stack", "", {}, Output::closed);
    EXPECT_EQ(unseen.errors, "");
    EXPECT_TRUE(ended_by_stack_overflow(unseen)) << how_it_ended(unseen);
}

TEST(AllocationFailure, EveryFormOfNewWritesTheNoticeAndAborts) {
    for (const std::string mode : {"new", "new-array", "new-nothrow", "new-aligned"}) {
        SCOPED_TRACE(mode);
        const Outcome outcome = run_probe(mode);
        EXPECT_EQ(outcome.errors,
                  "memory allocation of " + std::to_string(refused_allocation_size) + " bytes failed\n");
        EXPECT_TRUE(ended_by_abort(outcome)) << how_it_ended(outcome);
    }
}

}  // namespace
}  // namespace sum64::end_to_end
