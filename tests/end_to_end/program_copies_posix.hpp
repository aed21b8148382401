// Copies of the built program, stripped or with their debug information
// moved, in a folder of the test's own, and the traces they write.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/end_to_end/run_program.hpp"
#include "tests/support/report_endings.hpp"

namespace sum64::end_to_end {

// Whether a run can have a folder of its own mounted as /usr/lib/debug, in a
// mount namespace of its own (as root can).
bool can_mount_over_the_debug_root();

// A folder of its own for the copies of one test, removed after it. The
// copies and the program are loaded at one address, as a position-independent
// build would not be from run to run. The system's debug files are kept from
// the copies: a debug package installed for this very build (of its build
// ID) would name a copy that is meant to say less. Where they cannot be kept
// away and some are there, the test is skipped.
class CopiesOfTheProgram : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the program or a copy on `input`, with SUM64_STACK_TRACE=setting,
    // with an empty folder as /usr/lib/debug where a run can have one (the
    // emulator's program is of another machine than any installed package).
    // The traces compared are all run so: the C library of a dynamic build
    // takes its frames' names from the system's debug files too.
    Outcome run_isolated(const std::string& copy, const std::string& input, const std::string& setting) const;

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
