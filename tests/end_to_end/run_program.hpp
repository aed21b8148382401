// Starts a program with exactly the standard handles a test needs and
// collects what it wrote and how it ended. One vocabulary for both systems;
// run_program_posix.cpp and run_program_windows.cpp start the child.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sum64::end_to_end {

// closed: no handle at all (a closed descriptor, a NULL handle). A late pipe
// is non-blocking and gets its bytes only after a pause, so the program's
// first read finds it empty. A paced pipe gets the launch's pieces one at a
// time, each once the program has read the one before, so that each read
// of the program takes one piece. A write-only file is open, but in the other
// direction (`0>file`). The late pipe and the directory are POSIX's only.
enum class Input { pipe, late_pipe, paced_pipe, file, write_only_file, null_device, closed, directory };
// A file captures what is written as a pipe does, but under the file-size
// limit; a read-only file is open in the other direction (`1<file`). The full
// device and the read-only file are POSIX's only.
enum class Output { pipe, file, closed, reader_gone, full_device, read_only_file };

struct Launch {
    std::vector<std::string> command;  // the program and its arguments; a cross build's emulator runs it
    std::string input;
    Input input_kind = Input::pipe;
    Output output_kind = Output::pipe;
    Output error_kind = Output::pipe;
    // The inherited environment without the stack-trace setting, then these.
    std::vector<std::string> environment;
    // POSIX only: run in the child just before it starts the program, to set
    // the limits, mask or personality the program inherits; async-signal-safe
    // calls only.
    void (*prepare_child)() = nullptr;
    // A program of the build host, such as objcopy, runs without the emulator.
    bool of_the_target = true;
    // For a paced pipe: the sizes of the input's first pieces; the rest of
    // the input follows them as one.
    std::vector<std::size_t> pieces{};
};

struct Outcome {
    std::string output;
    std::string errors;
    std::optional<std::int64_t> status;  // the exit status, when the program exited
    int signal = 0;                      // the signal that ended it, otherwise (POSIX)
};

// Throws std::runtime_error when the system refuses to set up the run, and
// where a kind of handle or a child hook does not exist on this system.
Outcome run_program(const Launch& launch);

// The two ends that skip every clean-up: an abort (fail-fast on Windows),
// and the system's end of a process whose stack ran out.
bool ended_by_abort(const Outcome& outcome);
bool ended_by_stack_overflow(const Outcome& outcome);

// A path of the build host, as the build hands it to the tests, in the form
// that this system's programs take.
std::string native_path(const std::string& host_path);

// How it ended, for a failure's message.
std::string how_it_ended(const Outcome& outcome);

}  // namespace sum64::end_to_end
