#include "diagnostics/report_guard.hpp"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/report_settings.hpp"
#include "streams/standard_streams.hpp"
#include "tests/support/scripted_system.hpp"

namespace sum64 {
namespace {

// Reports made at once on several threads come out whole, one after another:
// the lock covers every piece, and the in-report mark of one thread is not
// another's.
TEST(ReportGuard, ReportsOfSeveralThreadsNeverInterleave) {
    const ReportSettingsOverride settings(StackTraceStyle::off, true);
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

    const std::string hint = "note: run with SUM64_STACK_TRACE=1 to display a stack trace\n";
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
