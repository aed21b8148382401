#include "diagnostics/stack_trace.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "diagnostics/report_settings.hpp"
#include "diagnostics/stack_walk.hpp"
#include "streams/scripted_system.hpp"
#include "streams/standard_streams.hpp"
#include "sum/fatal_failure.hpp"

namespace sum64 {
namespace {

// A check of its own, in its own frame: the trace's first short frame.
[[gnu::noinline]] void failing_check_in_a_test() {
    raise_fatal(FatalFailure::fixed("check failed", SourcePosition::current()));
}

std::string trace_of_a_failure(StackTraceStyle style) {
    const ReportSettingsOverride settings(style, true);
    ScriptedSystem system;
    const SystemOverride scoped(system);
    EXPECT_THROW(failing_check_in_a_test(), FatalFailure);
    const std::size_t start = system.error.written.find("stack backtrace:\n");
    return start == std::string::npos ? "" : system.error.written.substr(start);
}

// The symbol reader knows 64-bit programs only, for now.
constexpr bool names_are_found = sizeof(std::uintptr_t) == 8;

struct Frame {
    std::uintptr_t address;
    std::string name;  // empty where none was found
};

// The frame lines of a trace, "   3: 0x00000000004032e0 - name".
std::vector<Frame> frames_of(const std::string& trace) {
    std::vector<Frame> frames;
    std::size_t start = trace.find('\n') + 1;
    while (start < trace.size() && trace.compare(start, 6, "note: ") != 0) {
        const std::size_t end = trace.find('\n', start);
        const std::string line = trace.substr(start, end - start);
        const std::size_t address = line.find(": 0x") + 4;
        const std::size_t name = line.find(" - ");
        frames.push_back({static_cast<std::uintptr_t>(std::stoull(line.substr(address, name - address), nullptr, 16)),
                          name == std::string::npos ? "" : line.substr(name + 3)});
        start = end + 1;
    }
    return frames;
}

// Whether the frame is in the failing check's code, by address: names are
// shown where the platform finds them, and the platforms differ in their form.
bool is_in_failing_check(const Frame& frame) {
    const auto start = reinterpret_cast<std::uintptr_t>(&failing_check_in_a_test);
    return frame.address > start && frame.address - start < 1024 &&
           (frame.name.empty() || frame.name.find("failing_check_in_a_test") != std::string::npos);
}

// The test binary may be position-independent and dynamically linked, unlike
// the program: names are still found.
TEST(StackTrace, ShortTraceBeginsAtTheFailedCheck) {
    const std::string trace = trace_of_a_failure(StackTraceStyle::short_trace);
    const std::vector<Frame> frames = frames_of(trace);
    ASSERT_GE(frames.size(), 2u) << trace;
    EXPECT_TRUE(is_in_failing_check(frames[0])) << trace;
    if (names_are_found) {
        EXPECT_NE(frames[1].name.find("trace_of_a_failure"), std::string::npos) << trace;
    }
    EXPECT_EQ(trace.find("raise_fatal"), std::string::npos) << trace;
    EXPECT_TRUE(trace.ends_with(
        "\nnote: some frames are omitted; run with SUM64_STACK_TRACE=full to see every frame\n"));
}

TEST(StackTrace, FullTraceShowsTheReportingFramesToo) {
    const std::string trace = trace_of_a_failure(StackTraceStyle::full_trace);
    const std::vector<Frame> frames = frames_of(trace);
    ASSERT_GE(frames.size(), 4u) << trace;
    if (names_are_found) {
        EXPECT_NE(frames[0].name.find("walk_stack"), std::string::npos) << trace;
    }
    std::size_t check = 0;
    while (check < frames.size() && !is_in_failing_check(frames[check])) ++check;
    ASSERT_LT(check, frames.size()) << trace;
    ASSERT_GT(check, 0u) << trace;
    if (names_are_found) {
        EXPECT_NE(frames[check - 1].name.find("raise_fatal"), std::string::npos) << trace;
    }
    EXPECT_EQ(trace.find("note: "), std::string::npos) << trace;
}

TEST(StackTrace, FailedWriteEndsTheTrace) {
    const ReportSettingsOverride settings(StackTraceStyle::full_trace, true);
    ScriptedSystem system;
    const SystemOverride scoped(system);
    system.fault = [](std::size_t, ScriptedSystem::Call call) -> std::optional<Transfer> {
        if (call == ScriptedSystem::Call::write_bytes) return Transfer::failed(5);
        return std::nullopt;
    };
    EXPECT_THROW(failing_check_in_a_test(), FatalFailure);
    // The report's one write and the heading's, then nothing.
    EXPECT_EQ(system.writes_to(StandardStream::error), 2u);
}

TEST(FindSymbol, CodeOutsideTheProgramHasNoName) {
    std::array<char, 64> buffer;
    const int on_the_stack = 0;
    EXPECT_EQ(find_symbol(reinterpret_cast<std::uintptr_t>(&on_the_stack), buffer), "");
    EXPECT_EQ(find_symbol(0, buffer), "");
}

TEST(FindSymbol, LongNameIsCutToTheBuffer) {
    if (!names_are_found) GTEST_SKIP() << "no names are found on this machine";
    const auto address = reinterpret_cast<std::uintptr_t>(&failing_check_in_a_test);
    std::array<char, 512> roomy;
    const std::string whole(find_symbol(address, roomy));
    ASSERT_GT(whole.size(), 7u);
    std::array<char, 8> small;
    EXPECT_EQ(find_symbol(address, small), whole.substr(0, 7));
    EXPECT_EQ(small[7], '\0');
}

}  // namespace
}  // namespace sum64
