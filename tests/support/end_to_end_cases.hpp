// The end-to-end cases that every build of the program passes: the bytes on
// standard input, and the exact standard output, standard error and status.
// Shared by the end-to-end tests, the same on both systems.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sum64::end_to_end {

struct Case {
    std::string name;
    std::string input;
    std::string output;
    std::string errors;  // a pattern: '#' stands for one or more decimal digits
    int status;
};

const std::vector<Case>& portable_cases();

// Test frameworks name a case by its name, not its bytes.
inline void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

inline constexpr std::string_view hint_line = "note: run with SUM64_STACK_TRACE=1 to display a stack trace\n";

// The header and message lines of the report of a failure at a check in `file`.
std::string report_lines(std::string_view file, std::string_view message);

// The report as the default settings write it: those lines, then the hint.
std::string report(std::string_view file, std::string_view message);

bool matches_pattern(std::string_view pattern, std::string_view actual);

// The pattern with every byte outside printable ASCII escaped, for messages.
std::string printable(std::string_view bytes);

}  // namespace sum64::end_to_end
