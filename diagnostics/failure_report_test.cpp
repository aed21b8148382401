#include "diagnostics/failure_report.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "base/fatal_failure.hpp"
#include "streams/standard_streams.hpp"
#include "sum/main.hpp"
#include "tests/support/process_overrides.hpp"
#include "tests/support/scripted_system.hpp"

namespace sum64 {
namespace {

constexpr std::string_view hint = "note: run with SUM64_STACK_TRACE=1 to display a stack trace\n";

std::string header(std::string_view file, int line, int column) {
    return "\nthread 'main' failed at " + std::string(file) + ":" + std::to_string(line) + ":" +
           std::to_string(column) + ":\n";
}

class FailureReportTest : public ::testing::Test {
protected:
    FailureReportTest() { name_main_thread(); }

    // Reports end at their message line, as after the process's first one.
    ReportStateOverride settings_{StackTraceSetting::off, false};
    ScriptedSystem system;
    SystemOverride override_{system};
};

TEST_F(FailureReportTest, HintFollowsTheFirstReportOnly) {
    const ReportStateOverride first_report(StackTraceSetting::off, true);
    EXPECT_THROW(raise_fatal(FatalFailure::fixed("one", {"f.cpp", 1, 2})), FatalFailure);
    EXPECT_THROW(raise_fatal(FatalFailure::fixed("two", {"f.cpp", 3, 4})), FatalFailure);
    EXPECT_EQ(system.error.written, "\nthread 'main' failed at f.cpp:1:2:\none\n" + std::string(hint) +
                                        "\nthread 'main' failed at f.cpp:3:4:\ntwo\n");
}

TEST_F(FailureReportTest, ReportOfExactly512BytesIsOneWrite) {
    const std::string head = header("f.cpp", 1, 2);
    for (const std::size_t total : {512u, 513u}) {
        ScriptedSystem fresh;
        SystemOverride scoped(fresh);
        const std::string message(total - head.size() - 1, 'm');
        EXPECT_THROW(raise_fatal(FatalFailure::built(message, {"f.cpp", 1, 2})), FatalFailure);
        EXPECT_EQ(fresh.error.written, head + message + "\n");
        if (total == 512) {
            EXPECT_EQ(fresh.writes_to(StandardStream::error), 1u);
        } else {
            EXPECT_GT(fresh.writes_to(StandardStream::error), 1u);
        }
    }
}

TEST_F(FailureReportTest, MessageIsWrittenExactlyAsHeld) {
    const std::string message = "line one\nline two\n\xE8\xAF\xB7";
    EXPECT_THROW(raise_fatal(FatalFailure::built(message, {"a/b.cpp", 10, 3})), FatalFailure);
    EXPECT_EQ(system.error.written, header("a/b.cpp", 10, 3) + message + "\n");
}

TEST_F(FailureReportTest, FailedReportWriteEndsTheReportButNotTheFailure) {
    system.error.write_limit = 0;
    const std::string long_message(600, 'x');
    EXPECT_THROW(raise_fatal(FatalFailure::built(long_message, {"f.cpp", 1, 1})), FatalFailure);
    // Piece by piece, the first refused piece ends the writing.
    EXPECT_EQ(system.writes_to(StandardStream::error), 1u);
}

TEST_F(FailureReportTest, EmptyMessageLeavesAnEmptyLineBeforeTheHint) {
    const ReportStateOverride first_report(StackTraceSetting::off, true);
    EXPECT_THROW(raise_fatal(FatalFailure::built("", {"f.cpp", 1, 2})), FatalFailure);
    EXPECT_EQ(system.error.written, "\nthread 'main' failed at f.cpp:1:2:\n\n" + std::string(hint));
}

// In a fresh process of its own, where no report has read the setting yet.
class FreshProcess : public ::testing::Test {
protected:
    FreshProcess() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

[[noreturn]] void run_and_tell_whether_the_setting_was_read(const char* input, int status) {
    ScriptedSystem system;
    const SystemOverride scoped(system);
    system.input.input = input;
    const int actual = process_entry();
    std::_Exit(actual != status ? 2 : stack_trace_setting_read() ? 1 : 0);
}

TEST_F(FreshProcess, SuccessfulRunNeverReadsTheSetting) {
    EXPECT_EXIT(run_and_tell_whether_the_setting_was_read("3 4\n", 0), ::testing::ExitedWithCode(0), "");
}

TEST_F(FreshProcess, FailedRunReadsTheSetting) {
    EXPECT_EXIT(run_and_tell_whether_the_setting_was_read("3\n", 101), ::testing::ExitedWithCode(1), "");
}

// Reports made at once on several threads come out whole, one after another:
// the lock covers every piece, and the in-report mark of one thread is not
// another's.
TEST(FailureReport, ReportsOfSeveralThreadsNeverInterleave) {
    const ReportStateOverride settings(StackTraceSetting::off, true);
    ScriptedSystem system;
    const SystemOverride scoped(system);
    system.error.write_limit = 7;  // every piece in several writes
    constexpr int threads = 4;
    constexpr int reports_per_thread = 50;
    const auto message_of = [](int thread) { return std::string(600, static_cast<char>('a' + thread)); };

    std::latch start(threads);
    std::vector<std::thread> reporters;
    for (int thread = 0; thread < threads; ++thread) {
        reporters.emplace_back([&, thread] {
            start.arrive_and_wait();
            for (int i = 0; i < reports_per_thread; ++i) {
                try {
                    raise_fatal(FatalFailure::built(message_of(thread), {"f.cpp", 1, 2}));
                } catch (const FatalFailure&) {
                }
            }
        });
    }
    for (auto& reporter : reporters) reporter.join();

    std::string_view written = system.error.written;
    int reports = 0;
    bool hint_seen = false;
    while (!written.empty()) {
        const std::string_view head = "\nthread '<unknown>' failed at f.cpp:1:2:\n";
        ASSERT_TRUE(written.starts_with(head)) << "report " << reports;
        written.remove_prefix(head.size());
        const char letter = written.front();
        ASSERT_TRUE(written.starts_with(message_of(letter - 'a') + "\n")) << "report " << reports;
        written.remove_prefix(601);
        if (written.starts_with(hint)) {
            EXPECT_FALSE(hint_seen);
            hint_seen = true;
            written.remove_prefix(hint.size());
        }
        ++reports;
    }
    EXPECT_EQ(reports, threads * reports_per_thread);
    EXPECT_TRUE(hint_seen);
}

}  // namespace
}  // namespace sum64
