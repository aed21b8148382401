// Starts a program with exactly the standard handles a test needs and
// collects what it wrote and how it ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sum64::testing {

// A late pipe is non-blocking and gets its bytes only after a pause, so the
// program's first read finds it empty.
enum class Input { pipe, late_pipe, file, closed, directory };
enum class Output { capture, closed, full_device, reader_gone };

struct Launch {
    std::vector<std::string> command;  // the program and its arguments; a cross build's emulator runs it
    std::string input;
    Input input_kind = Input::pipe;
    Output output_kind = Output::capture;
    Output error_kind = Output::capture;
    // The inherited environment without the stack-trace setting, then these.
    std::vector<std::string> environment;
};

struct Outcome {
    std::string output;
    std::string errors;
    std::optional<int> status;  // the exit status, when the program exited
    int signal = 0;             // the signal that ended it, otherwise
};

Outcome run_program(const Launch& launch);

}  // namespace sum64::testing
