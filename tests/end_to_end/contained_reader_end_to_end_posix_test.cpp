// The trace's reader runs in a child that keeps only its own two pipes: the
// program's standard handles, open or closed, are none of its business, and
// the names come back whichever descriptors the pipes take.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/end_to_end/program_copies_posix.hpp"
#include "tests/end_to_end/run_program.hpp"
#include "tests/support/end_to_end_cases.hpp"

namespace sum64 {
namespace {

using end_to_end::Input;
using end_to_end::Outcome;
using end_to_end::Output;
using end_to_end::printable;
using end_to_end::run_program;
using end_to_end::trace_of;

TEST(ContainedReader, NamesTheFramesWhateverStandardHandlesAreClosed) {
    // Closed handles leave the lowest descriptors free for the reader's pipes.
    const struct {
        const char* name;
        Input input;
        Output output;
    } cases[] = {{"standard input closed", Input::closed, Output::pipe},
                 {"standard input and output closed", Input::closed, Output::closed},
                 {"standard output closed", Input::pipe, Output::closed}};
    for (const auto& c : cases) {
        const Outcome outcome =
            run_program({{SUM64_PROGRAM}, "1 x\n", c.input, c.output, Output::pipe, {"SUM64_STACK_TRACE=1"}});
        EXPECT_EQ(outcome.status, 101) << c.name << "\n" << printable(outcome.errors);
        const auto frames = trace_of(outcome);
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                                [](const auto& frame) {
                                    return frame.name == "sum64::run_sum_command()" &&
                                           frame.position.starts_with("sum/main.cpp:");
                                }))
            << c.name << "\n"
            << printable(outcome.errors);
    }
}

}  // namespace
}  // namespace sum64
