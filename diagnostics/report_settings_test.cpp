#include "diagnostics/report_settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/fatal_failure.hpp"
#include "diagnostics/thread_name.hpp"
#include "streams/standard_streams.hpp"
#include "sum/main.hpp"
#include "tests/support/scripted_system.hpp"

namespace sum64 {
namespace {

constexpr std::string_view hint = "note: run with SUM64_STACK_TRACE=1 to display a stack trace\n";

class ReportEnding : public ::testing::Test {
protected:
    ReportEnding() { name_main_thread(); }

    ReportSettingsOverride settings_{StackTraceStyle::off, true};
    ScriptedSystem system;
    SystemOverride override_{system};
};

TEST_F(ReportEnding, HintFollowsTheFirstReportOnly) {
    EXPECT_THROW(raise_fatal(FatalFailure::fixed("one", {"f.cpp", 1, 2})), FatalFailure);
    EXPECT_THROW(raise_fatal(FatalFailure::fixed("two", {"f.cpp", 3, 4})), FatalFailure);
    EXPECT_EQ(system.error.written, "\nthread 'main' failed at f.cpp:1:2:\none\n" + std::string(hint) +
                                        "\nthread 'main' failed at f.cpp:3:4:\ntwo\n");
}

TEST_F(ReportEnding, EmptyMessageLeavesAnEmptyLineBeforeTheHint) {
    EXPECT_THROW(raise_fatal(FatalFailure::built("", {"f.cpp", 1, 2})), FatalFailure);
    EXPECT_EQ(system.error.written, "\nthread 'main' failed at f.cpp:1:2:\n\n" + std::string(hint));
}

// In a fresh process of its own, where nothing has resolved the style yet.
class FreshProcess : public ::testing::Test {
protected:
    FreshProcess() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

[[noreturn]] void run_and_tell_whether_the_style_was_read(const char* input, int status) {
    ScriptedSystem system;
    const SystemOverride scoped(system);
    system.input.input = input;
    const int actual = process_entry();
    std::_Exit(actual != status ? 2 : resolved_stack_trace_style() ? 1 : 0);
}

TEST_F(FreshProcess, SuccessfulRunNeverReadsTheSetting) {
    EXPECT_EXIT(run_and_tell_whether_the_style_was_read("3 4\n", 0), ::testing::ExitedWithCode(0), "");
}

TEST_F(FreshProcess, FailedRunReadsTheSetting) {
    EXPECT_EXIT(run_and_tell_whether_the_style_was_read("3\n", 101), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace sum64
