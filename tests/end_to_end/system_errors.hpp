// The errors that the end-to-end cases provoke, as this system numbers and
// words them, and the report lines that the program writes for them; the
// numbers and kinds are in system_errors_posix.cpp and system_errors_windows.cpp.
#pragma once

#include <string>
#include <string_view>

namespace sum64::end_to_end {

struct SystemError {
    int code;
    std::string_view kind;  // the kind the program's read error names
};

// The code of a write to a pipe whose reader has gone.
extern const int broken_pipe;
// A read of standard input open for writing only.
extern const SystemError read_refused;

// The system's text for the code as the program gets it, without a line end.
std::string system_message(int code);

// The message line of the report of a failed print to standard output.
inline std::string print_failure(int code) {
    return "failed printing to stdout: " + system_message(code) + " (os error " + std::to_string(code) + ")";
}

// The message line of the report of a failed read of standard input.
inline std::string read_failure(const SystemError& error) {
    return ": OsError { code: " + std::to_string(error.code) + ", kind: " + std::string(error.kind) + ", message: \"" +
           system_message(error.code) + "\" }";
}

}  // namespace sum64::end_to_end
