#include "diagnostics/stack_trace.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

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

// The name shown for a frame; the platforms differ in the parameters.
std::string frame_name(const std::string& trace, std::size_t index) {
    const std::string opening = "\n" + std::string(index < 10 ? 3 : 2, ' ') + std::to_string(index) + ": 0x";
    const std::size_t start = trace.find(opening);
    if (start == std::string::npos) return "";
    const std::string line = trace.substr(start + 1, trace.find('\n', start + 1) - start - 1);
    const std::size_t name = line.find(" - ");
    return name == std::string::npos ? "" : line.substr(name + 3);
}

// The test binary may be position-independent and dynamically linked, unlike
// the program: names are still found.
TEST(StackTrace, ShortTraceBeginsAtTheFailedCheckWithItsName) {
    const std::string trace = trace_of_a_failure(StackTraceStyle::short_trace);
    EXPECT_TRUE(frame_name(trace, 0).starts_with("sum64::(anonymous namespace)::failing_check_in_a_test")) << trace;
    EXPECT_EQ(trace.find("raise_fatal"), std::string::npos) << trace;
    EXPECT_TRUE(trace.ends_with(
        "\nnote: some frames are omitted; run with SUM64_STACK_TRACE=full to see every frame\n"));
}

TEST(StackTrace, FullTraceShowsTheReportingFramesToo) {
    const std::string trace = trace_of_a_failure(StackTraceStyle::full_trace);
    EXPECT_TRUE(frame_name(trace, 0).starts_with("sum64::walk_stack")) << trace;
    const std::size_t check = trace.find("failing_check_in_a_test");
    ASSERT_NE(check, std::string::npos) << trace;
    EXPECT_LT(trace.find(" - sum64::raise_fatal"), check) << trace;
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
