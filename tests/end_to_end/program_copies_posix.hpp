// Copies of the built program, stripped or with their debug information
// moved, in a folder of the test's own, and the traces they write.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/end_to_end/run_program.hpp"
#include "tests/support/report_endings.hpp"

namespace sum64::end_to_end {

// A folder of its own for the copies of one test, removed after it. The
// copies and the program are loaded at one address, as a position-independent
// build would not be from run to run.
class CopiesOfTheProgram : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a tool of the build host, which must succeed.
    static void tool(std::vector<std::string> command);

    // The program without its debug information, and with it a debug file
    // at `debug_file` (relative to the folder) that its debug link names.
    std::string stripped_copy(const std::string& strip_option, const std::string& debug_file = "");

    std::string folder_;
};

// The frames of the trace in a run's standard error.
std::vector<end_to_end::TraceFrame> trace_of(const Outcome& outcome);

// The addresses of the physical frames: an inlined call repeats its caller's.
std::vector<std::string> addresses(const std::vector<end_to_end::TraceFrame>& frames);

}  // namespace sum64::end_to_end
