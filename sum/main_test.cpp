#include "sum/main.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/fatal_failure.hpp"
#include "diagnostics/failure_report.hpp"
#include "streams/standard_streams.hpp"
#include "streams/stream_error.hpp"
#include "tests/support/platform_codes.hpp"
#include "tests/support/process_overrides.hpp"
#include "tests/support/scripted_system.hpp"

namespace sum64 {
namespace {

class RunTest : public ::testing::Test {
protected:
    RunTest() { name_main_thread(); }

    // Reports end at their message line, as after the process's first one.
    ReportStateOverride settings_{StackTraceSetting::off, false};
    ScriptedSystem system;
    SystemOverride override_{system};
};

TEST_F(RunTest, SuccessPrintsTheSumAndReturnsZero) {
    system.input.input = "3 4\n";
    EXPECT_EQ(process_entry(), 0);
    EXPECT_EQ(system.output.written, "7\n");
    EXPECT_EQ(system.writes_to(StandardStream::output), 1u);
    EXPECT_TRUE(system.error.written.empty());
}

TEST_F(RunTest, FailureReportsAndReturns101) {
    system.input.input = "5\n";
    EXPECT_EQ(process_entry(), 101);
    EXPECT_TRUE(system.output.written.empty());
    EXPECT_TRUE(system.error.written.starts_with("\nthread 'main' failed at sum/main.cpp:"));
    EXPECT_TRUE(system.error.written.ends_with(":\nindex out of bounds: the len is 1 but the index is 1\n"));
}

TEST_F(RunTest, EachFailurePointHasItsOwnPosition) {
    std::vector<std::string> headers;
    for (const char* input : {"", "5", "x 1", "9223372036854775807 1", "\xFF"}) {
        ScriptedSystem fresh;
        SystemOverride scoped(fresh);
        fresh.input.input = input;
        EXPECT_EQ(process_entry(), 101) << input;
        headers.push_back(fresh.error.written.substr(0, fresh.error.written.find('\n', 1)));
    }
    for (std::size_t i = 0; i < headers.size(); ++i) {
        for (std::size_t j = i + 1; j < headers.size(); ++j) EXPECT_NE(headers[i], headers[j]);
    }
}

// GCC 12 at -O3 warns that the one-byte string's assignment below may copy
// onto itself (-Wrestrict), which it does not; as an error it failed the
// Release build. CONTRIBUTING.md lists it.
#ifndef __clang__  // clang does not know the warning
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TEST_F(RunTest, FailureWithoutStandardErrorStillReturns101) {
    system.error.lookup_error = invalid_handle_error;
    system.input.input = "x";
    EXPECT_EQ(process_entry(), 101);
    EXPECT_TRUE(system.error.written.empty());
}
#ifndef __clang__
#pragma GCC diagnostic pop
#endif

TEST_F(RunTest, PrintFailureIsReportedAndTheLineGetsOneMoreTry) {
    system.input.input = "3 4\n";
    system.output.write_error = codes::broken_pipe;
    system.error_texts[codes::broken_pipe] = "Broken pipe";
    EXPECT_EQ(process_entry(), 101);
    EXPECT_EQ(system.writes_to(StandardStream::output), 2u);
    EXPECT_TRUE(system.error.written.starts_with("\nthread 'main' failed at streams/standard_streams.cpp:"));
    EXPECT_TRUE(system.error.written.ends_with(":\nfailed printing to stdout: Broken pipe (os error " +
                                               std::to_string(codes::broken_pipe) + ")\n"));
}

TEST_F(RunTest, ReadFailureMessageBeginsWithColon) {
    system.input.read_error = codes::is_a_directory;
    system.error_texts[codes::is_a_directory] = "Is a directory";
    EXPECT_EQ(process_entry(), 101);
    EXPECT_TRUE(system.error.written.ends_with(":\n: OsError { code: " + std::to_string(codes::is_a_directory) +
                                               ", kind: IsADirectory, message: \"Is a directory\" }\n"));
}

// The line is read to its end whatever its tokens: a read failure after a
// bad token, in a later piece, is the failure, and so is a malformed byte.
TEST_F(RunTest, ReadFailureAndMalformedLineWinOverAnEarlierBadToken) {
    system.input.input = "1 x 2 3";
    system.input.read_limit = 2;
    system.input.read_error = codes::is_a_directory;
    system.error_texts[codes::is_a_directory] = "Is a directory";
    EXPECT_EQ(process_entry(), 101);
    EXPECT_TRUE(system.error.written.ends_with(":\n: OsError { code: " + std::to_string(codes::is_a_directory) +
                                               ", kind: IsADirectory, message: \"Is a directory\" }\n"));

    ScriptedSystem malformed;
    SystemOverride scoped(malformed);
    malformed.input.input = "1 x 2 \xE3\x80";
    malformed.input.read_limit = 2;
    EXPECT_EQ(process_entry(), 101);
    EXPECT_TRUE(malformed.error.written.ends_with(
        ":\n: StreamError { kind: InvalidData, message: \"stream did not contain valid UTF-8\" }\n"));
}

TEST(AddNumbers, ChecksTheRange) {
    EXPECT_EQ(add_numbers(9223372036854775807, -9223372036854775807 - 1), -1);
    EXPECT_EQ(add_numbers(-9223372036854775807, -1), -9223372036854775807 - 1);
    ReportStateOverride settings(StackTraceSetting::off, false);
    ScriptedSystem system;
    SystemOverride scoped(system);
    EXPECT_THROW(add_numbers(9223372036854775807, 1), FatalFailure);
    EXPECT_THROW(add_numbers(-9223372036854775807 - 1, -1), FatalFailure);
    EXPECT_TRUE(system.error.written.ends_with("\nattempt to add with overflow\n"));
}

}  // namespace
}  // namespace sum64
