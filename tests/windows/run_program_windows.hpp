// Starts a Windows program with exactly the standard handles a test needs and
// collects what it wrote and how it ended.
#pragma once

#include <cstdint>
#include <string>

namespace sum64::windows_testing {

// write_only_file: a file the child's handle may not read.
enum class Input { pipe, file, write_only_file, nul_device, none };
enum class Output { pipe, file, none, reader_gone };

struct Launch {
    std::wstring program;
    std::string input;
    Input input_kind = Input::pipe;
    Output output_kind = Output::pipe;
    Output error_kind = Output::pipe;
    std::wstring arguments{};  // after the program's name on its command line, as they are
};

struct Outcome {
    std::string output;  // from a pipe or a file; empty for the other kinds
    std::string errors;
    std::uint32_t status = 0;
    bool timed_out = false;
};

// Throws std::runtime_error when the system refuses to set up the run.
Outcome run_program(const Launch& launch);

// The system's text for an error code as FormatMessageW gives it here,
// trailing white space removed; empty when it has none.
std::string system_message(std::uint32_t code);

}  // namespace sum64::windows_testing
