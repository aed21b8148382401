#include "tests/end_to_end/debug_file_runs_posix.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/support/end_to_end_cases.hpp"

namespace sum64::end_to_end {
namespace {

namespace fs = std::filesystem;

// A run that ends neither way within this bound has hung.
constexpr const char* run_bound_seconds = "30";

// The address of each physical frame, read from the frame lines alone, so
// that lines of any other content cannot hide them.
std::vector<std::string> frame_addresses(const std::string& errors) {
    static const std::regex frame_line(R"(\n +[0-9]+: 0x([0-9a-f]+))");
    std::vector<std::string> found;
    for (auto match = std::sregex_iterator(errors.begin(), errors.end(), frame_line); match != std::sregex_iterator();
         ++match) {
        if (found.empty() || found.back() != (*match)[1]) found.push_back((*match)[1]);
    }
    return found;
}

}  // namespace

void write_file(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::error_code ignored;
    fs::remove_all(path, ignored);
    std::ofstream(path, std::ios::binary) << bytes;
}

void DebugFiles::SetUp() {
    CopiesOfTheProgram::SetUp();
    root_ = folder_ + "/debug-root";
    work_ = folder_ + "/work";
    fs::create_directories(root_);
    fs::create_directories(work_);
}

Outcome DebugFiles::run_failing(const std::string& program, const std::string& folder, const std::string& setting,
                                const std::vector<std::string>& wrapper) const {
    const std::string in = folder.empty() ? work_ : folder;
    // The tools are found on PATH, which the launch does not search.
    std::vector<std::string> command = wrapper;
    command.insert(command.end(), {"/usr/bin/env", "timeout", run_bound_seconds});
    if (can_mount_over_the_debug_root()) {
        command.insert(command.end(), {"unshare", "--mount", "sh", "-c",
                                       "mount --bind \"$0\" /usr/lib/debug && cd \"$1\" && exec \"$2\"", root_});
    } else {
        command.insert(command.end(), {"sh", "-c", "cd \"$0\" && exec \"$1\""});
    }
    command.insert(command.end(), {in, program});
    return run_program(
        {command, "1 x\n", Input::pipe, Output::pipe, Output::pipe, {"SUM64_STACK_TRACE=" + setting}, nullptr, false});
}

std::string trace_difference(const Outcome& intact, const Outcome& outcome, bool names_checked) {
    if (outcome.status != 101) return "status " + std::to_string(outcome.status.value_or(-outcome.signal));
    const std::string header = intact.errors.substr(0, intact.errors.find("stack backtrace:\n"));
    if (!outcome.errors.starts_with(header)) return "another report";
    if (!outcome.errors.ends_with("\n")) return "a cut report";
    if (frame_addresses(outcome.errors) != frame_addresses(intact.errors)) return "other frames";
    if (!names_checked) return "";
    const std::vector<TraceFrame> expected = trace_of(intact);
    const std::vector<TraceFrame> frames = trace_of(outcome);
    for (const TraceFrame& frame : frames) {
        const bool known = std::any_of(expected.begin(), expected.end(), [&](const TraceFrame& e) {
            return e.address == frame.address && (frame.name.empty() || frame.name == e.name) &&
                   (frame.position.empty() || frame.position == e.position);
        });
        if (!known) return "frame " + frame.address + " shows " + frame.name + " at " + frame.position;
    }
    return "";
}

}  // namespace sum64::end_to_end
