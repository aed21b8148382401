// The built program with real standard handles: pipes, files, closed
// descriptors, a directory, /dev/full and a pipe whose reader has gone.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/end_to_end/run_program_posix.hpp"
#include "tests/support/end_to_end_cases.hpp"

namespace sum64 {
namespace {

using end_to_end::matches_pattern;
using end_to_end::printable;
using end_to_end::report;
using testing::Input;
using testing::Launch;
using testing::Outcome;
using testing::Output;
using testing::run_program;

Outcome run(std::string input, Input input_kind = Input::pipe, Output output_kind = Output::capture,
            Output error_kind = Output::capture) {
    return run_program({{SUM64_PROGRAM}, std::move(input), input_kind, output_kind, error_kind, {}});
}

void expect_outcome(const Outcome& outcome, std::string_view output, std::string_view errors, int status) {
    EXPECT_EQ(printable(outcome.output), printable(output));
    EXPECT_TRUE(matches_pattern(errors, outcome.errors))
        << "stderr: " << printable(outcome.errors) << "\nwanted: " << printable(errors);
    EXPECT_EQ(outcome.status, status) << "signal " << outcome.signal;
}

class PortableCase : public ::testing::TestWithParam<end_to_end::Case> {};

TEST_P(PortableCase, FromAPipeAndFromAFile) {
    const auto& c = GetParam();
    for (const Input kind : {Input::pipe, Input::file}) {
        SCOPED_TRACE(kind == Input::pipe ? "pipe" : "file");
        expect_outcome(run(c.input, kind), c.output, c.errors, c.status);
    }
}

std::string test_name(const ::testing::TestParamInfo<end_to_end::Case>& info) {
    std::string name;
    for (const char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, PortableCase, ::testing::ValuesIn(end_to_end::portable_cases()), test_name);

std::string errno_text(int code) { return std::strerror(code); }

TEST(StandardInput, ClosedDescriptorIsEmptyInput) {
    expect_outcome(run("", Input::closed), "",
                   report("sum/main.cpp", "index out of bounds: the len is 0 but the index is 0"), 101);
}

TEST(StandardInput, DirectoryIsAReadError) {
    expect_outcome(run("", Input::directory), "",
                   report("sum/main.cpp", ": OsError { code: " + std::to_string(EISDIR) +
                                              ", kind: IsADirectory, message: \"" + errno_text(EISDIR) + "\" }"),
                   101);
}

TEST(StandardInput, EmptyNonBlockingPipeIsWaitedFor) {
    expect_outcome(run("3 4\n", Input::late_pipe), "7\n", "", 0);
    expect_outcome(run("", Input::late_pipe), "",
                   report("sum/main.cpp", "index out of bounds: the len is 0 but the index is 0"), 101);
}

TEST(StandardInput, HundredMegabyteLine) {
    // Built here, never stored: 3, 4, then 25 million tokens of 3 bytes.
    std::string line = "3 4";
    line.reserve(100'000'010);
    while (line.size() < 100'000'000) line += " 12";
    line += "\n";
    expect_outcome(run(line, Input::file), "7\n", "", 0);
    expect_outcome(run(line + "x", Input::pipe), "7\n", "", 0);
}

TEST(StandardOutput, ClosedDescriptorDropsTheLineSilently) {
    expect_outcome(run("3 4\n", Input::pipe, Output::closed), "", "", 0);
}

TEST(StandardOutput, FullDeviceFailsThePrint) {
    expect_outcome(run("3 4\n", Input::pipe, Output::full_device), "",
                   report("streams/standard_streams.cpp", "failed printing to stdout: " + errno_text(ENOSPC) +
                                                              " (os error " + std::to_string(ENOSPC) + ")"),
                   101);
}

TEST(StandardOutput, ReaderGoneIsABrokenPipe) {
    expect_outcome(run("3 4\n", Input::pipe, Output::reader_gone), "",
                   report("streams/standard_streams.cpp", "failed printing to stdout: " + errno_text(EPIPE) +
                                                              " (os error " + std::to_string(EPIPE) + ")"),
                   101);
}

TEST(StandardError, ClosedDescriptorKeepsTheStatus) {
    for (const Output kind : {Output::closed, Output::full_device, Output::reader_gone}) {
        expect_outcome(run("1 x\n", Input::pipe, Output::capture, kind), "", "", 101);
        expect_outcome(run("3 4\n", Input::pipe, Output::capture, kind), "7\n", "", 0);
    }
}

std::string os_error(int code) { return errno_text(code) + " (os error " + std::to_string(code) + ")"; }

// Open, but in the other direction: a real error, never a missing handle.
TEST(StandardStreams, DescriptorOpenTheOtherWayIsARealError) {
    expect_outcome(run("3 4\n", Input::pipe, Output::read_only_file), "",
                   report("streams/standard_streams.cpp", "failed printing to stdout: " + os_error(EBADF)), 101);
    expect_outcome(run("3 4\n", Input::write_only_file), "",
                   report("sum/main.cpp", ": OsError { code: " + std::to_string(EBADF) +
                                              ", kind: Uncategorized, message: \"" + errno_text(EBADF) + "\" }"),
                   101);
    // Standard error's errors are dropped: the status is kept.
    expect_outcome(run("1 x\n", Input::pipe, Output::capture, Output::read_only_file), "", "", 101);
    expect_outcome(run("3 4\n", Input::pipe, Output::capture, Output::read_only_file), "7\n", "", 0);
}

void limit_files_to_one_byte() {
    const rlimit one_byte{1, 1};
    ::setrlimit(RLIMIT_FSIZE, &one_byte);
}

// A write past the limit is an error the program reports, not a signal.
TEST(StandardOutput, FileSizeLimitFailsThePrint) {
    Launch launch{{SUM64_PROGRAM}, "3 4\n", Input::pipe, Output::file, Output::capture, {}, limit_files_to_one_byte};
    expect_outcome(run_program(launch), "7",
                   report("streams/standard_streams.cpp", "failed printing to stdout: " + os_error(EFBIG)), 101);

    launch.output_kind = Output::capture;
    launch.error_kind = Output::file;
    expect_outcome(run_program(launch), "7\n", "", 0);
    launch.input = "1 x\n";
    const Outcome cut = run_program(launch);
    EXPECT_EQ(cut.errors, "\n");
    EXPECT_EQ(cut.status, 101) << "signal " << cut.signal;
}

TEST(StandardStreams, AllClosed) {
    expect_outcome(run("", Input::closed, Output::closed, Output::closed), "", "", 101);
}

TEST(Program, HoldsNoPathOfTheBuildMachine) {
    std::ifstream program(SUM64_PROGRAM, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(program)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(SUM64_SOURCE_DIR), std::string::npos);
}

}  // namespace
}  // namespace sum64
