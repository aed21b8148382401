// What follows the message line of a report, by the stack-trace setting: the
// table of settings and the check of a written hint or trace. Shared by the
// trace's unit tests and the end-to-end tests of both systems.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/stack_trace.hpp"

namespace sum64::end_to_end {

struct SettingCase {
    std::string name;
    std::optional<std::string> value;  // nothing: the variable is not set
    StackTraceSetting setting;         // what follows the report
};

const std::vector<SettingCase>& stack_trace_setting_cases();

// Test frameworks name a case by its name, not its bytes.
inline void PrintTo(const SettingCase& c, std::ostream* out) { *out << c.name; }

// What is wrong with `errors` as the report lines (a pattern, see
// matches_pattern) followed by what this setting asks for; empty when nothing is. A trace
// has to show the failed check's frame, in `failing_function`, at the header's
// FILE:LINE (first in a short trace, below the report's own frames in the
// full one), the frames of the program with their positions, and `main`: last
// in a short trace, above the start-up's frames in the full one.
std::string ending_problem(std::string_view errors, std::string_view report_lines, StackTraceSetting setting,
                           std::string_view failing_function);

// One frame of a written trace, as text.
struct TraceFrame {
    std::string address;   // the hexadecimal digits
    std::string name;      // empty where none is shown
    std::string position;  // FILE:LINE, empty where none is shown
};

// The frames of a trace that begins with its "stack backtrace:" line; nothing,
// with the problem, where a line is malformed.
std::optional<std::vector<TraceFrame>> trace_frames(std::string_view trace, std::string& problem);

}  // namespace sum64::end_to_end
