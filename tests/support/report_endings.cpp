#include "tests/support/report_endings.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

#include "tests/support/end_to_end_cases.hpp"

namespace sum64::end_to_end {
namespace {

constexpr std::string_view heading = "stack backtrace:\n";
constexpr std::string_view closing_note =
    "note: some frames are omitted; run with SUM64_STACK_TRACE=full to see every frame";
constexpr std::string_view position_indent = "             at ";
constexpr std::size_t address_digits = 2 * sizeof(std::uintptr_t);

// The frames that run before the program's main on each platform.
constexpr std::string_view start_up_functions[] = {
    "_start",         "__libc_start_main", "__libc_start_main_impl", "__libc_start_call_main",
    "mainCRTStartup", "__tmainCRTStartup", "BaseThreadInitThunk",    "RtlUserThreadStart",
};

bool all_of(std::string_view text, int (*is_class)(int)) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!is_class(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

int is_lower_hex(int c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }

bool is_start_up(std::string_view name) {
    return std::find(std::begin(start_up_functions), std::end(start_up_functions), name) !=
           std::end(start_up_functions);
}

bool is_program_function(std::string_view name) { return name == "main" || name.starts_with("sum64::"); }

// "   3: 0x00000000004032e0 - name", the name optional: the address and the
// name, or a problem.
bool parse_frame(std::string_view line, std::size_t index, TraceFrame& frame, std::string& problem) {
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
    frame.address = std::string(address);
    frame.name = rest.size() > address_digits ? std::string(rest.substr(address_digits + 3)) : "";
    return true;
}

// "             at FILE:LINE" below a frame: FILE:LINE, or a problem.
bool parse_position(std::string_view line, TraceFrame& frame, std::string& problem) {
    const std::string_view position = line.substr(position_indent.size());
    const std::size_t colon = position.rfind(':');
    if (colon == 0 || colon == std::string_view::npos || !all_of(position.substr(colon + 1), std::isdigit) ||
        position.find('\\') != std::string_view::npos) {
        problem = "a malformed position: " + std::string(line);
        return false;
    }
    frame.position = std::string(position);
    return true;
}

// The FILE:LINE of the report's header line.
std::string header_position(std::string_view errors) {
    constexpr std::string_view failed_at = " failed at ";
    const std::size_t start = errors.find(failed_at);
    if (start == std::string_view::npos) return "";
    std::string_view header = errors.substr(start + failed_at.size());
    header = header.substr(0, header.find('\n'));
    if (!header.ends_with(':')) return "";
    header.remove_suffix(1);
    return std::string(header.substr(0, header.rfind(':')));
}

std::string where(const std::vector<TraceFrame>& frames, std::size_t index) {
    return " (frame " + std::to_string(index) + ": " + frames[index].name + " at " + frames[index].position + ")";
}

std::string frames_problem(const std::vector<TraceFrame>& frames, StackTraceSetting setting,
                           std::string_view failing_function, std::string_view check_position) {
    const auto main_frame = std::find_if(frames.begin(), frames.end(), [](const auto& f) { return f.name == "main"; });
    if (main_frame == frames.end()) return "no frame of main";
    const auto main_index = static_cast<std::size_t>(main_frame - frames.begin());
    std::size_t check = 0;
    if (setting == StackTraceSetting::full_trace) {
        while (check < main_index && frames[check].name.find("raise_fatal") == std::string::npos) ++check;
        if (check == main_index) return "the full trace does not show the report's own frames above the failed check";
        ++check;
        if (main_index + 1 == frames.size()) return "the full trace leaves out the frames of the start-up";
    }
    if (frames[check].position != check_position || frames[check].name.find(failing_function) == std::string::npos) {
        return "the failed check's frame is not " + std::string(failing_function) + " at " +
               std::string(check_position) + where(frames, check);
    }
    for (std::size_t index = 0; index < frames.size(); ++index) {
        if (setting == StackTraceSetting::short_trace && is_start_up(frames[index].name)) {
            return "a frame of the start-up" + where(frames, index);
        }
        if (index <= main_index && is_program_function(frames[index].name) && frames[index].position.empty()) {
            return "a frame of the program without its position" + where(frames, index);
        }
    }
    if (setting == StackTraceSetting::short_trace && main_index + 1 != frames.size()) {
        return "frames below main" + where(frames, main_index + 1);
    }
    return "";
}

}  // namespace

std::optional<std::vector<TraceFrame>> trace_frames(std::string_view trace, std::string& problem) {
    if (!trace.starts_with(heading)) {
        problem = "no \"stack backtrace:\" line";
        return std::nullopt;
    }
    trace.remove_prefix(heading.size());
    if (!trace.ends_with('\n')) {
        problem = "the trace does not end with a line feed";
        return std::nullopt;
    }
    std::vector<TraceFrame> frames;
    for (std::size_t start = 0; start < trace.size();) {
        const std::size_t end = trace.find('\n', start);
        const std::string_view line = trace.substr(start, end - start);
        start = end + 1;
        if (line == closing_note && start == trace.size()) break;
        if (line.starts_with(position_indent)) {
            if (frames.empty() || !frames.back().position.empty()) {
                problem = "a position without its frame: " + std::string(line);
                return std::nullopt;
            }
            if (!parse_position(line, frames.back(), problem)) return std::nullopt;
            continue;
        }
        TraceFrame frame;
        if (!parse_frame(line, frames.size(), frame, problem)) return std::nullopt;
        frames.push_back(std::move(frame));
    }
    return frames;
}

const std::vector<SettingCase>& stack_trace_setting_cases() {
    static const std::vector<SettingCase> cases = {
        {"not set", std::nullopt, StackTraceSetting::off},
        {"zero", "0", StackTraceSetting::off},
        {"one", "1", StackTraceSetting::short_trace},
        {"empty", "", StackTraceSetting::short_trace},
        {"full", "full", StackTraceSetting::full_trace},
        {"full in capitals", "FULL", StackTraceSetting::short_trace},
        {"short", "short", StackTraceSetting::short_trace},
        {"zero and a blank", "0 ", StackTraceSetting::short_trace},
    };
    return cases;
}

std::string ending_problem(std::string_view errors, std::string_view report_lines, StackTraceSetting setting,
                           std::string_view failing_function) {
    const std::size_t ending_start =
        setting == StackTraceSetting::off
            ? (errors.ends_with(hint_line) ? errors.size() - hint_line.size() : std::string_view::npos)
            : errors.find(heading);
    if (ending_start == std::string_view::npos) {
        return setting == StackTraceSetting::off ? "no hint line at the end" : "no \"stack backtrace:\" line";
    }
    if (!matches_pattern(report_lines, errors.substr(0, ending_start))) return "the report lines differ";
    if (setting == StackTraceSetting::off) return "";
    const std::string_view trace = errors.substr(ending_start);
    if (trace.ends_with(std::string(closing_note) + "\n") != (setting == StackTraceSetting::short_trace)) {
        return setting == StackTraceSetting::short_trace ? "no closing note" : "a closing note in a full trace";
    }
    std::string problem;
    const auto frames = trace_frames(trace, problem);
    if (!frames) return problem;
    return frames_problem(*frames, setting, failing_function, header_position(errors));
}

}  // namespace sum64::end_to_end
