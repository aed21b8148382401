// What follows the message line of a report, by the stack-trace setting: the
// table of settings and the check of a written hint or trace. Shared by the
// POSIX test and the Windows test driver.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sum64::end_to_end {

enum class Ending { hint, short_trace, full_trace };

struct SettingCase {
    std::string name;
    std::optional<std::string> value;  // nothing: the variable is not set
    Ending ending;
};

const std::vector<SettingCase>& stack_trace_setting_cases();

// What is wrong with `errors` as the report lines (a pattern, see
// matches_pattern) followed by this ending, whose trace has to begin, in its
// short style, at the function named `failing_function`; empty when nothing is.
std::string ending_problem(std::string_view errors, std::string_view report_lines, Ending ending,
                           std::string_view failing_function);

}  // namespace sum64::end_to_end
