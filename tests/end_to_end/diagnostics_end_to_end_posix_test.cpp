// The diagnostics of the built program and of the test-only probe, with real
// standard handles: what follows a report by the stack-trace setting, the
// one-time hint, and the last-resort ends (a failure during a report, an
// exhausted stack, refused allocations) with the way the process ends.
#include <gtest/gtest.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/end_to_end/run_program_posix.hpp"
#include "tests/support/end_to_end_cases.hpp"
#include "tests/support/refused_allocation.hpp"
#include "tests/support/report_endings.hpp"

namespace sum64 {
namespace {

using end_to_end::ending_problem;
using end_to_end::matches_pattern;
using end_to_end::printable;
using end_to_end::report;
using end_to_end::report_lines;
using testing::Input;
using testing::Launch;
using testing::Outcome;
using testing::Output;
using testing::run_program;

// The aborts and faults of these tests leave no core files behind.
class NoCoreFiles : public ::testing::Environment {
    void SetUp() override {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    }
};
const auto* const no_core_files = ::testing::AddGlobalTestEnvironment(new NoCoreFiles);

constexpr std::string_view bad_token = "请输入有效整数: IntegerParseError { kind: InvalidDigit }";

std::vector<std::string> setting(const std::optional<std::string>& value) {
    if (!value) return {};
    return {"SUM64_STACK_TRACE=" + *value};
}

// The program's full name, found on the search path as a shell would.
std::string on_search_path(const std::string& program) {
    const char* const path = std::getenv("PATH");
    std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
    while (!directories.empty()) {
        const std::size_t end = std::min(directories.find(':'), directories.size());
        const std::string candidate = std::string(directories.substr(0, end)) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        directories.remove_prefix(std::min(end + 1, directories.size()));
    }
    return program;
}

Outcome run(std::vector<std::string> command, std::string input, std::vector<std::string> environment = {},
            Output error_kind = Output::capture) {
    return run_program(
        {std::move(command), std::move(input), Input::pipe, Output::capture, error_kind, std::move(environment)});
}

Outcome run_probe(std::string mode, std::string input = "", std::vector<std::string> environment = {},
                  Output error_kind = Output::capture) {
    return run({SUM64_PROBE, std::move(mode)}, std::move(input), std::move(environment), error_kind);
}

void expect_errors(const Outcome& outcome, std::string_view pattern) {
    EXPECT_TRUE(matches_pattern(pattern, outcome.errors))
        << "stderr: " << printable(outcome.errors) << "\nwanted: " << printable(pattern);
}

void expect_signal(const Outcome& outcome, int signal) {
    EXPECT_FALSE(outcome.status.has_value()) << "exited with " << *outcome.status;
    EXPECT_EQ(outcome.signal, signal);
}

class StackTraceSetting : public ::testing::TestWithParam<end_to_end::SettingCase> {};

TEST_P(StackTraceSetting, DecidesWhatFollowsTheReport) {
    const auto& c = GetParam();
    const Outcome bad = run({SUM64_PROGRAM}, "x\n", setting(c.value));
    EXPECT_EQ(bad.status, 101);
    EXPECT_EQ(ending_problem(bad.errors, report_lines("sum/main.cpp", bad_token), c.setting, "run_sum_command"), "")
        << printable(bad.errors);

    // The check of the print sits in another source file than the run.
    const Outcome unprinted =
        run_program({{SUM64_PROGRAM}, "3 4\n", Input::pipe, Output::reader_gone, Output::capture, setting(c.value)});
    EXPECT_EQ(unprinted.status, 101);
    const std::string print_failure =
        report_lines("streams/standard_streams.cpp", "failed printing to stdout: " + std::string(std::strerror(EPIPE)) +
                                                         " (os error " + std::to_string(EPIPE) + ")");
    EXPECT_EQ(ending_problem(unprinted.errors, print_failure, c.setting, "print_or_raise"), "")
        << printable(unprinted.errors);

    // A successful run never gets as far as the setting.
    const Outcome good = run({SUM64_PROGRAM}, "3 4\n", setting(c.value));
    EXPECT_EQ(good.output, "7\n");
    EXPECT_EQ(good.errors, "");
    EXPECT_EQ(good.status, 0);
}

std::string setting_name(const ::testing::TestParamInfo<end_to_end::SettingCase>& info) {
    std::string name;
    for (const char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, StackTraceSetting, ::testing::ValuesIn(end_to_end::stack_trace_setting_cases()),
                         setting_name);

// The probe runs the entry twice; the second run reads the second line.
TEST(Hint, OnlyTheFirstReportOfAProcessHasIt) {
    const Outcome outcome = run_probe("two-runs", "x\ny\n");
    expect_errors(outcome, report("sum/main.cpp", bad_token) + report_lines("sum/main.cpp", bad_token));
    EXPECT_EQ(outcome.status, 101);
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
            expect_signal(outcome, SIGABRT);
        }
    }
}

TEST(StackOverflow, WritesTheNoticeAndTheSystemEndsTheProcess) {
    for (const std::string stack_limit : {"", "--stack=262144"}) {
        SCOPED_TRACE(stack_limit);
        std::vector<std::string> command = {SUM64_PROBE, "exhaust-stack"};
        if (!stack_limit.empty()) command.insert(command.begin(), {on_search_path("prlimit"), stack_limit});
        const Outcome outcome = run(command, "");
        EXPECT_EQ(outcome.errors, "\nthread 'main' has overflowed its stack\n");
        expect_signal(outcome, SIGSEGV);
    }
    const Outcome unseen = run_probe("exhaust-stack", "", {}, Output::closed);
    EXPECT_EQ(unseen.errors, "");
    expect_signal(unseen, SIGSEGV);
}

void block_segmentation_faults() {
    sigset_t blocked;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGSEGV);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
}

// A mask is inherited; the handler must run all the same.
TEST(StackOverflow, NoticeAlsoWhenTheParentBlockedTheSignal) {
    Launch launch{{SUM64_PROBE, "exhaust-stack"}, "", Input::pipe, Output::capture, Output::capture, {},
                  block_segmentation_faults};
    const Outcome outcome = run_program(launch);
    EXPECT_EQ(outcome.errors, "\nthread 'main' has overflowed its stack\n");
    expect_signal(outcome, SIGSEGV);
}

void tiny_stack_at_fixed_addresses() {
    const rlimit eight_kib{8192, 8192};
    ::setrlimit(RLIMIT_STACK, &eight_kib);
    ::personality(ADDR_NO_RANDOMIZE);
}

// With the stack this small, where it runs out moves with the size of the
// environment: before the program starts, inside its first read while the
// streams are being set up, in the report, or in the unwinding after it.
// Wherever it is, the end is the notice (or no word, before the handler is
// in place), never a runtime's abort of its own.
TEST(StackOverflow, EveryPlaceTheStackCanRunOutEndsTheSameWay) {
    const std::string report_text = report("sum/main.cpp", "index out of bounds: the len is 1 but the index is 1");
    const std::string notice = "\nthread 'main' has overflowed its stack\n";
    int notices = 0;
    constexpr int could_not_start = 127;
    for (std::size_t padding = 0; padding <= 16000; padding += 16) {
        Launch launch{{SUM64_PROGRAM},
                      "5\n",
                      Input::pipe,
                      Output::capture,
                      Output::capture,
                      {"PADDING=" + std::string(padding, 'p')},
                      tiny_stack_at_fixed_addresses};
        const Outcome outcome = run_program(launch);
        // The arguments and environment no longer fit the stack.
        if (outcome.status == could_not_start) break;
        SCOPED_TRACE(padding);
        if (outcome.status) {
            EXPECT_EQ(*outcome.status, 101);
            EXPECT_TRUE(matches_pattern(report_text, outcome.errors)) << printable(outcome.errors);
            continue;
        }
        EXPECT_EQ(outcome.signal, SIGSEGV) << printable(outcome.errors);
        const std::string_view errors = outcome.errors;
        const bool noticed = errors.ends_with(notice);
        if (noticed) {
            const std::string_view before = errors.substr(0, errors.size() - notice.size());
            EXPECT_TRUE(before.empty() || matches_pattern(report_text, before)) << printable(outcome.errors);
        } else {
            EXPECT_EQ(printable(errors), "");  // it ran out before the handler was in place
        }
        notices += noticed;
    }
    // A 32-bit C library's start-up needs more of this stack than the whole
    // run after it, so there the stack only ever runs out before the start.
    if constexpr (sizeof(void*) == 8) {
        EXPECT_GT(notices, 0) << "the stack never ran out inside the program";
    }
}

TEST(StackOverflow, OtherSegmentationFaultsAreNotTakenForIt) {
    for (const std::string mode : {"write-through-null", "raise-segv"}) {
        SCOPED_TRACE(mode);
        const Outcome outcome = run_probe(mode);
        EXPECT_EQ(outcome.errors, "");
        expect_signal(outcome, SIGSEGV);
    }
}

TEST(AllocationFailure, EveryFormOfNewWritesTheNoticeAndAborts) {
    for (const std::string mode : {"new", "new-array", "new-nothrow", "new-aligned"}) {
        SCOPED_TRACE(mode);
        const Outcome outcome = run_probe(mode);
        EXPECT_EQ(outcome.errors,
                  "memory allocation of " + std::to_string(testing::refused_allocation_size) + " bytes failed\n");
        expect_signal(outcome, SIGABRT);
    }
}

TEST(AllocationFailure, LineLongerThanTheAddressSpaceAllows) {
    // 64 MiB of digits under a 32 MiB address space: the input line cannot grow.
    const Outcome outcome =
        run({on_search_path("prlimit"), "--as=33554432", SUM64_PROGRAM}, std::string(64 << 20, '1'));
    expect_errors(outcome, "memory allocation of # bytes failed\n");
    EXPECT_EQ(outcome.output, "");
    expect_signal(outcome, SIGABRT);
}

}  // namespace
}  // namespace sum64
