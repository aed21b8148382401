// The stack traces of stripped copies of the built program: the same trace
// from a copy whose debug information lies in a separate file; less, and
// nothing wrong, from copies without it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/end_to_end/program_copies_posix.hpp"
#include "tests/end_to_end/run_program.hpp"
#include "tests/support/end_to_end_cases.hpp"
#include "tests/support/report_endings.hpp"

namespace sum64 {
namespace {

using end_to_end::addresses;
using end_to_end::CopiesOfTheProgram;
using end_to_end::Outcome;
using end_to_end::printable;
using end_to_end::trace_of;
using end_to_end::TraceFrame;

// A bad token: a failure with every frame of the program's own.
constexpr const char* bad_token = "1 x\n";

TEST_F(CopiesOfTheProgram, DebugFileByDebugLinkGivesTheSameTrace) {
    for (const std::string debug_file : {"sum64.debug", ".debug/sum64.debug"}) {
        SCOPED_TRACE(debug_file);
        const std::string copy = stripped_copy("--strip-all", debug_file);
        for (const std::string setting : {"1", "full"}) {
            const Outcome original = run_isolated(SUM64_PROGRAM, bad_token, setting);
            const Outcome stripped = run_isolated(copy, bad_token, setting);
            EXPECT_EQ(stripped.status, 101);
            EXPECT_EQ(stripped.errors, original.errors);
        }
        std::filesystem::remove_all(folder_ + "/.debug");
    }
}

// A debug file is taken only when it is the program's: one of another build
// gives the trace of a program without debug information.
TEST_F(CopiesOfTheProgram, DebugFileOfAnotherBuildIsNotRead) {
    const std::string copy = stripped_copy("--strip-all", "sum64.debug");
    tool({SUM64_OBJCOPY, "--remove-section=.note.gnu.build-id", folder_ + "/sum64.debug"});
    const Outcome mismatched = run_isolated(copy, bad_token, "1");
    const Outcome without = run_isolated(stripped_copy("--strip-all"), bad_token, "1");
    EXPECT_EQ(mismatched.errors, without.errors);
    EXPECT_EQ(without.errors.find(" - "), std::string::npos) << printable(without.errors);
}

// Without debug information a trace says less: the same frames, the
// program's without a position, with a name where the symbol table has one.
// (The full trace of a build linked with shared libraries names and places
// their frames from their own files.)
TEST_F(CopiesOfTheProgram, WithoutDebugInformationTheTraceSaysLess) {
    const struct {
        std::string strip_option;
        bool named;
    } cases[] = {{"--strip-debug", true}, {"--strip-all", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strip_option);
        const std::string copy = stripped_copy(c.strip_option);
        for (const std::string setting : {"1", "full"}) {
            const Outcome original = run_isolated(SUM64_PROGRAM, bad_token, setting);
            const Outcome stripped = run_isolated(copy, bad_token, setting);
            EXPECT_EQ(stripped.status, 101);
            const std::string header = original.errors.substr(0, original.errors.find("stack backtrace:\n"));
            EXPECT_TRUE(stripped.errors.starts_with(header)) << printable(stripped.errors);
            const std::vector<TraceFrame> frames = trace_of(stripped);
            EXPECT_EQ(addresses(frames), addresses(trace_of(original)));
            if (setting != "1") continue;
            for (const TraceFrame& frame : frames) {
                EXPECT_EQ(frame.position, "") << frame.address;
                EXPECT_EQ(frame.name.empty(), !c.named) << frame.address << " " << frame.name;
            }
            if (c.named) {
                ASSERT_FALSE(frames.empty());
                EXPECT_EQ(frames.front().name, "sum64::run_sum_command()");
                EXPECT_EQ(frames.back().name, "main");
            }
        }
    }
}

}  // namespace
}  // namespace sum64
