#include "diagnostics/stack_trace.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/fatal_failure.hpp"
#include "diagnostics/stack_walk.hpp"
#include "streams/standard_streams.hpp"
#include "tests/support/process_overrides.hpp"
#include "tests/support/report_endings.hpp"
#include "tests/support/scripted_system.hpp"

namespace sum64 {
namespace {

// A check of its own, in its own frame: the trace's first short frame.
[[gnu::noinline]] void failing_check_in_a_test() {
    raise_fatal(FatalFailure::fixed("check failed", SourcePosition::current()));
}

// A check in a function whose name is longer than a frame line holds: the
// mangled name refers back to a type that the readable one spells out each time.
template <class Long>
[[gnu::noinline]] void failing_check_with_a_long_name() {
    raise_fatal(FatalFailure::fixed("check failed", SourcePosition::current()));
}
template <class>
struct TenDigits;
template <long... values>
struct TenDigits<std::integer_sequence<long, values...>> {
    using type = std::integer_sequence<long, (1000000000 + values)...>;
};
using Wide = TenDigits<std::make_integer_sequence<long, 10>>::type;
using LongName = std::tuple<Wide, Wide, Wide, Wide, Wide, Wide, Wide, Wide, Wide, Wide>;

struct TraceOfAFailure {
    std::string trace;
    std::string check_position;  // FILE:LINE of the failed check
};

TraceOfAFailure trace_of_a_failure(StackTraceSetting setting, void (*failing_check)() = failing_check_in_a_test) {
    const ReportStateOverride settings(setting, true);
    ScriptedSystem system;
    const SystemOverride scoped(system);
    std::string check_position;
    try {
        failing_check();
        ADD_FAILURE() << "no failure raised";
    } catch (const FatalFailure& failure) {
        check_position = std::string(failure.position().file) + ":" + std::to_string(failure.position().line);
    }
    const std::size_t start = system.error.written.find("stack backtrace:\n");
    return {start == std::string::npos ? "" : system.error.written.substr(start), check_position};
}

struct Frame {
    std::uintptr_t address;
    std::string name;      // empty where none was found
    std::string position;  // empty where none was found
};

std::vector<Frame> frames_of(const std::string& trace) {
    std::string problem;
    const auto frames = end_to_end::trace_frames(trace, problem);
    EXPECT_TRUE(frames.has_value()) << problem << "\n" << trace;
    std::vector<Frame> parsed;
    for (const auto& frame : frames.value_or(std::vector<end_to_end::TraceFrame>{})) {
        parsed.push_back(
            {static_cast<std::uintptr_t>(std::stoull(frame.address, nullptr, 16)), frame.name, frame.position});
    }
    return parsed;
}

// Whether the frame is in the failing check's code, by address and by name.
bool is_in_failing_check(const Frame& frame) {
    const auto start = reinterpret_cast<std::uintptr_t>(&failing_check_in_a_test);
    return frame.address > start && frame.address - start < 1024 &&
           frame.name.find("failing_check_in_a_test") != std::string::npos;
}

// The test binary may be position-independent and dynamically linked, unlike
// the program: names are still found.
TEST(StackTrace, ShortTraceBeginsAtTheFailedCheck) {
    const auto [trace, check_position] = trace_of_a_failure(StackTraceSetting::short_trace);
    const std::vector<Frame> frames = frames_of(trace);
    ASSERT_GE(frames.size(), 2u) << trace;
    EXPECT_TRUE(is_in_failing_check(frames[0])) << trace;
    EXPECT_EQ(frames[0].position, check_position) << trace;
    EXPECT_NE(frames[1].name.find("trace_of_a_failure"), std::string::npos) << trace;
    EXPECT_TRUE(frames[1].position.starts_with("diagnostics/stack_trace_test.cpp:")) << trace;
    EXPECT_EQ(trace.find("raise_fatal"), std::string::npos) << trace;
    EXPECT_TRUE(
        trace.ends_with("\nnote: some frames are omitted; run with SUM64_STACK_TRACE=full to see every frame\n"));
}

TEST(StackTrace, FullTraceShowsTheReportingFramesToo) {
    const std::string trace = trace_of_a_failure(StackTraceSetting::full_trace).trace;
    const std::vector<Frame> frames = frames_of(trace);
    ASSERT_GE(frames.size(), 4u) << trace;
    EXPECT_NE(frames[0].name.find("walk_stack"), std::string::npos) << trace;
    EXPECT_TRUE(frames[0].position.starts_with("diagnostics/stack_walk_")) << trace;
    std::size_t check = 0;
    while (check < frames.size() && !is_in_failing_check(frames[check])) ++check;
    ASSERT_LT(check, frames.size()) << trace;
    ASSERT_GT(check, 0u) << trace;
    EXPECT_NE(frames[check - 1].name.find("raise_fatal"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("note: "), std::string::npos) << trace;
}

TEST(StackTrace, LongNameIsCutWithinItsLine) {
    const auto [trace, check_position] =
        trace_of_a_failure(StackTraceSetting::short_trace, failing_check_with_a_long_name<LongName>);
    const std::vector<Frame> frames = frames_of(trace);
    ASSERT_GE(frames.size(), 2u) << trace;
    // The debug-help library names it without its return type or namespace.
    EXPECT_NE(frames[0].name.find("failing_check_with_a_long_name<"), std::string::npos) << frames[0].name;
    EXPECT_LT(frames[0].name.size(), 1024u);
    EXPECT_GT(frames[0].name.size(), 900u);
    EXPECT_EQ(frames[0].position, check_position) << trace;
}

TEST(StackTrace, FailedWriteEndsTheTrace) {
    const ReportStateOverride settings(StackTraceSetting::full_trace, true);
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

// Keeps every frame that the platform hands over.
class FrameList final : public CodeFrameTaker {
public:
    bool take(const CodeFrame& frame) noexcept override {
        frames.push_back({0, std::string(frame.name), std::string(frame.file) + ":" + std::to_string(frame.line)});
        return true;
    }
    std::vector<Frame> frames;
};

TEST(DescribeCode, AddressOutsideTheCodeHasNoFrame) {
    const int on_the_stack = 0;
    for (const std::uintptr_t address : {reinterpret_cast<std::uintptr_t>(&on_the_stack), std::uintptr_t{0}}) {
        FrameList list;
        describe_code(address, list);
        EXPECT_TRUE(list.frames.empty()) << list.frames.front().name;
        EXPECT_EQ(function_start(address), 0u);
    }
}

TEST(DescribeCode, NamesAndPlacesTheCodeOfAFunction) {
    const auto start = reinterpret_cast<std::uintptr_t>(&failing_check_in_a_test);
    FrameList list;
    describe_code(start, list);
    // Calls inlined at its first instruction come first (s390x has some);
    // the function that holds the code comes last.
    ASSERT_GE(list.frames.size(), 1u);
    const Frame& holder = list.frames.back();
    EXPECT_NE(holder.name.find("failing_check_in_a_test"), std::string::npos) << holder.name;
    EXPECT_TRUE(holder.position.starts_with("diagnostics/stack_trace_test.cpp:")) << holder.position;
    EXPECT_EQ(function_start(start + 1), start);
}

}  // namespace
}  // namespace sum64
