// Starts a program with exactly the standard handles a test needs and
// collects what it wrote and how it ended.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sum64::testing {

// A late pipe is non-blocking and gets its bytes only after a pause, so the
// program's first read finds it empty. A write-only file is open, but in the
// other direction (`0>file`).
enum class Input { pipe, late_pipe, file, closed, directory, write_only_file };
// A file captures what is written as a pipe does, but under the file-size
// limit; a read-only file is open in the other direction (`1<file`).
enum class Output { capture, file, closed, full_device, reader_gone, read_only_file };

struct Launch {
    std::vector<std::string> command;  // the program and its arguments; a cross build's emulator runs it
    std::string input;
    Input input_kind = Input::pipe;
    Output output_kind = Output::capture;
    Output error_kind = Output::capture;
    // The inherited environment without the stack-trace setting, then these.
    std::vector<std::string> environment;
    // Run in the child just before it starts the program, to set the limits,
    // mask or personality the program inherits; async-signal-safe calls only.
    void (*prepare_child)() = nullptr;
    // A program of the build host, such as objcopy, runs without the emulator.
    bool of_the_target = true;
};

struct Outcome {
    std::string output;
    std::string errors;
    std::optional<int> status;  // the exit status, when the program exited
    int signal = 0;             // the signal that ended it, otherwise
};

Outcome run_program(const Launch& launch);

}  // namespace sum64::testing
