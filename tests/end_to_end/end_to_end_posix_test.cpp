// The built program with the standard handles that only POSIX gives: a
// directory, a late non-blocking pipe, /dev/full, descriptors open the other
// way and a file-size limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/end_to_end/outcome_checks.hpp"
#include "tests/end_to_end/run_program.hpp"
#include "tests/end_to_end/system_errors.hpp"
#include "tests/support/end_to_end_cases.hpp"

namespace sum64::end_to_end {
namespace {

Outcome run(std::string input, Input input_kind = Input::pipe, Output output_kind = Output::pipe,
            Output error_kind = Output::pipe) {
    return run_program({{SUM64_PROGRAM}, std::move(input), input_kind, output_kind, error_kind, {}});
}

TEST(StandardInput, DirectoryIsAReadError) {
    expect_outcome(run("", Input::directory), "", report("sum/main.cpp", read_failure({EISDIR, "IsADirectory"})), 101);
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

// The line is not kept: through a pipe, a 200 MB line of 10 million
// nineteen-digit tokens takes about its values' 78 MiB, far from the line's
// 191 MiB. The peak is taken by a small parent of the program, as a child
// forked from this test would count this test's pages as well.
TEST(StandardInput, TwoHundredMegabyteLineKeepsOnlyTheValues) {
    if (!std::string_view(SUM64_EMULATOR).empty()) GTEST_SKIP() << "the emulator's memory would be in the peak";
    std::string line = "3 4";
    line.reserve(200'000'010);
    while (line.size() < 200'000'000) line += " 1234567890123456789";
    line += "\n";
    const long values_kib = static_cast<long>((line.size() / 20 + 2) * 8 / 1024);
    const std::string peak_file =
        (std::filesystem::temp_directory_path() / ("sum64-peak-" + std::to_string(::getpid()))).string();
    const Outcome outcome = run_program({{SUM64_PROCESS_TREE_PEAK, peak_file, SUM64_PROGRAM},
                                         std::move(line),
                                         Input::pipe,
                                         Output::pipe,
                                         Output::pipe,
                                         {}});
    expect_outcome(outcome, "7\n", "", 0);
    long peak_kib = 0;
    std::ifstream(peak_file) >> peak_kib;
    std::filesystem::remove(peak_file);
    EXPECT_GT(peak_kib, values_kib);
    EXPECT_LT(peak_kib, values_kib + 32 * 1024) << "values " << values_kib << " KiB";
}

TEST(StandardOutput, FullDeviceFailsThePrint) {
    expect_outcome(run("3 4\n", Input::pipe, Output::full_device), "",
                   report("streams/standard_streams.cpp", print_failure(ENOSPC)), 101);
}

TEST(StandardError, FullDeviceKeepsTheStatus) {
    expect_outcome(run("1 x\n", Input::pipe, Output::pipe, Output::full_device), "", "", 101);
    expect_outcome(run("3 4\n", Input::pipe, Output::pipe, Output::full_device), "7\n", "", 0);
}

// Open, but in the other direction: a real error, never a missing handle.
TEST(StandardStreams, DescriptorOpenTheOtherWayIsARealError) {
    expect_outcome(run("3 4\n", Input::pipe, Output::read_only_file), "",
                   report("streams/standard_streams.cpp", print_failure(EBADF)), 101);
    // Standard error's errors are dropped: the status is kept.
    expect_outcome(run("1 x\n", Input::pipe, Output::pipe, Output::read_only_file), "", "", 101);
    expect_outcome(run("3 4\n", Input::pipe, Output::pipe, Output::read_only_file), "7\n", "", 0);
}

void limit_files_to_one_byte() {
    const rlimit one_byte{1, 1};
    ::setrlimit(RLIMIT_FSIZE, &one_byte);
}

// A write past the limit is an error the program reports, not a signal.
TEST(StandardOutput, FileSizeLimitFailsThePrint) {
    Launch launch{{SUM64_PROGRAM}, "3 4\n", Input::pipe, Output::file, Output::pipe, {}, limit_files_to_one_byte};
    expect_outcome(run_program(launch), "7", report("streams/standard_streams.cpp", print_failure(EFBIG)), 101);

    launch.output_kind = Output::pipe;
    launch.error_kind = Output::file;
    expect_outcome(run_program(launch), "7\n", "", 0);
    launch.input = "1 x\n";
    const Outcome cut = run_program(launch);
    EXPECT_EQ(cut.errors, "\n");
    EXPECT_EQ(cut.status, 101) << "signal " << cut.signal;
}

}  // namespace
}  // namespace sum64::end_to_end
