#include "tests/report_endings.hpp"

#include <cctype>
#include <cstdint>

#include "tests/end_to_end_cases.hpp"

namespace sum64::end_to_end {
namespace {

constexpr std::string_view heading = "stack backtrace:\n";
constexpr std::string_view closing_note =
    "note: some frames are omitted; run with SUM64_STACK_TRACE=full to see every frame";

bool all_of(std::string_view text, int (*is_class)(int)) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!is_class(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

int is_lower_hex(int c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }

// Every digit of an address of the machine that runs the test and the program.
constexpr std::size_t address_digits = 2 * sizeof(std::uintptr_t);
// The symbol reader knows 64-bit programs only, for now: the frames of a
// 32-bit program carry no names.
constexpr bool frames_have_names = sizeof(std::uintptr_t) == 8;

// "   3: 0x00000000004032e0 - name", the name optional: the name, or a problem.
bool parse_frame(std::string_view line, std::size_t index, std::string& name, std::string& problem) {
    const std::size_t colon = line.find(": 0x");
    const std::string_view number = colon == std::string_view::npos ? "" : line.substr(0, colon);
    const std::string_view digits = number.substr(std::min(number.find_first_not_of(' '), number.size()));
    if (number.size() < 4 || !all_of(digits, std::isdigit) || digits != std::to_string(index)) {
        problem = "frame " + std::to_string(index) + " is not numbered: " + std::string(line);
        return false;
    }
    const std::string_view rest = line.substr(colon + 4);
    const std::string_view address = rest.substr(0, address_digits);
    if (!all_of(address, is_lower_hex) || address.size() != address_digits ||
        !(rest.size() == address_digits ||
          (rest.substr(address_digits, 3) == " - " && rest.size() > address_digits + 3))) {
        problem = "frame " + std::to_string(index) + " is malformed: " + std::string(line);
        return false;
    }
    name = rest.size() > address_digits ? std::string(rest.substr(address_digits + 3)) : "";
    return true;
}

std::string trace_problem(std::string_view trace, Ending ending, std::string_view failing_function) {
    if (!trace.starts_with(heading)) return "no \"stack backtrace:\" line";
    trace.remove_prefix(heading.size());
    if (!trace.ends_with('\n')) return "the trace does not end with a line feed";
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < trace.size();) {
        const std::size_t end = trace.find('\n', start);
        lines.push_back(trace.substr(start, end - start));
        start = end + 1;
    }
    const bool has_note = !lines.empty() && lines.back() == closing_note;
    if (has_note != (ending == Ending::short_trace)) {
        return ending == Ending::short_trace ? "no closing note" : "a closing note in a full trace";
    }
    if (has_note) lines.pop_back();
    std::vector<std::string> names;
    for (const std::string_view line : lines) {
        std::string name, problem;
        if (!parse_frame(line, names.size(), name, problem)) return problem;
        names.push_back(name);
    }
    if (!frames_have_names) return names.size() < 2 ? "fewer than two frames" : "";
    std::size_t check = 0;
    while (check < names.size() && names[check].find(failing_function) == std::string::npos) ++check;
    if (check == names.size()) return "no frame names " + std::string(failing_function);
    if (names.size() - check < 2) return "no frames below the failed check";
    if (ending == Ending::short_trace && check != 0) return "the short trace does not begin at the failed check";
    if (ending == Ending::full_trace && (check == 0 || names[check - 1].find("raise_fatal") == std::string::npos)) {
        return "the full trace does not show the report's own frames above the failed check";
    }
    return "";
}

}  // namespace

const std::vector<SettingCase>& stack_trace_setting_cases() {
    static const std::vector<SettingCase> cases = {
        {"not set", std::nullopt, Ending::hint},
        {"zero", "0", Ending::hint},
        {"one", "1", Ending::short_trace},
        {"empty", "", Ending::short_trace},
        {"full", "full", Ending::full_trace},
        {"full in capitals", "FULL", Ending::short_trace},
        {"short", "short", Ending::short_trace},
        {"zero and a blank", "0 ", Ending::short_trace},
    };
    return cases;
}

std::string ending_problem(std::string_view errors, std::string_view report_lines, Ending ending,
                           std::string_view failing_function) {
    const std::size_t ending_start =
        ending == Ending::hint ? (errors.ends_with(hint_line) ? errors.size() - hint_line.size() : std::string_view::npos)
                               : errors.find(heading);
    if (ending_start == std::string_view::npos) {
        return ending == Ending::hint ? "no hint line at the end" : "no \"stack backtrace:\" line";
    }
    if (!matches_pattern(report_lines, errors.substr(0, ending_start))) return "the report lines differ";
    if (ending == Ending::hint) return "";
    return trace_problem(errors.substr(ending_start), ending, failing_function);
}

}  // namespace sum64::end_to_end
