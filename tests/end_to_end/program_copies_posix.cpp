#include "tests/end_to_end/program_copies_posix.hpp"

#include <stdlib.h>
#include <sys/personality.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/support/end_to_end_cases.hpp"

namespace sum64::end_to_end {
namespace {

constexpr bool emulated = std::string_view(SUM64_EMULATOR).size() != 0;

// Whether the system has debug files that it finds by build ID.
bool system_has_debug_files() {
    std::error_code error;
    return !std::filesystem::is_empty("/usr/lib/debug/.build-id", error) && !error;
}

}  // namespace

bool can_mount_over_the_debug_root() {
    static const bool can =
        std::filesystem::is_directory("/usr/lib/debug") && run_program({{"/usr/bin/env", "unshare", "--mount", "true"},
                                                                        "",
                                                                        Input::pipe,
                                                                        Output::pipe,
                                                                        Output::pipe,
                                                                        {},
                                                                        nullptr,
                                                                        false})
                                                                   .status == 0;
    return can;
}

void CopiesOfTheProgram::SetUp() {
    if (!emulated && !can_mount_over_the_debug_root() && system_has_debug_files()) {
        GTEST_SKIP()
            << "no mount namespace to keep the system's debug files (/usr/lib/debug/.build-id) from the copies";
    }
    const int persona = ::personality(0xffffffff);
    ASSERT_NE(persona, -1) << std::strerror(errno);
    ASSERT_NE(::personality(static_cast<unsigned long>(persona) | ADDR_NO_RANDOMIZE), -1) << std::strerror(errno);
    const char* const temporary = std::getenv("TMPDIR");
    std::string name = std::string(temporary != nullptr ? temporary : "/tmp") + "/sum64-copies-XXXXXX";
    ASSERT_NE(::mkdtemp(name.data()), nullptr) << std::strerror(errno);
    folder_ = name;
}

void CopiesOfTheProgram::TearDown() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
    (void)::personality(static_cast<unsigned long>(::personality(0xffffffff)) & ~ADDR_NO_RANDOMIZE);
}

void CopiesOfTheProgram::tool(std::vector<std::string> command) {
    Launch launch{std::move(command), "", Input::pipe, Output::pipe, Output::pipe, {}};
    launch.of_the_target = false;
    const Outcome outcome = run_program(launch);
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
}

Outcome CopiesOfTheProgram::run_isolated(const std::string& copy, const std::string& input,
                                         const std::string& setting) const {
    const std::vector<std::string> environment{"SUM64_STACK_TRACE=" + setting};
    if (emulated || !can_mount_over_the_debug_root()) {
        return run_program({{copy}, input, Input::pipe, Output::pipe, Output::pipe, environment});
    }
    const std::string empty_root = folder_ + "/no-debug-files";
    std::filesystem::create_directories(empty_root);
    // The tools are found on PATH, which the launch does not search.
    return run_program({{"/usr/bin/env", "unshare", "--mount", "sh", "-c",
                         "mount --bind \"$0\" /usr/lib/debug && exec \"$1\"", empty_root, copy},
                        input,
                        Input::pipe,
                        Output::pipe,
                        Output::pipe,
                        environment,
                        nullptr,
                        false});
}

std::string CopiesOfTheProgram::stripped_copy(const std::string& strip_option, const std::string& debug_file) {
    const std::string copy = folder_ + "/sum64";
    if (!debug_file.empty()) {
        std::filesystem::create_directories(std::filesystem::path(folder_ + "/" + debug_file).parent_path());
        tool({SUM64_OBJCOPY, "--only-keep-debug", SUM64_PROGRAM, folder_ + "/" + debug_file});
    }
    tool({SUM64_OBJCOPY, strip_option, SUM64_PROGRAM, copy});
    if (!debug_file.empty()) tool({SUM64_OBJCOPY, "--add-gnu-debuglink=" + folder_ + "/" + debug_file, copy});
    return copy;
}

std::vector<end_to_end::TraceFrame> trace_of(const Outcome& outcome) {
    const std::size_t start = outcome.errors.find("stack backtrace:\n");
    std::string problem;
    const auto frames = end_to_end::trace_frames(
        start == std::string::npos ? "" : std::string_view(outcome.errors).substr(start), problem);
    EXPECT_TRUE(frames.has_value()) << problem << "\n" << end_to_end::printable(outcome.errors);
    return frames.value_or(std::vector<end_to_end::TraceFrame>{});
}

std::vector<std::string> addresses(const std::vector<end_to_end::TraceFrame>& frames) {
    std::vector<std::string> distinct;
    for (const end_to_end::TraceFrame& frame : frames) {
        if (distinct.empty() || distinct.back() != frame.address) distinct.push_back(frame.address);
    }
    return distinct;
}

}  // namespace sum64::end_to_end
