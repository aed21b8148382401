// The Windows build's end-to-end test: runs the built program as a child with
// the standard handles of each case (pipes, files, the NUL device, none, a
// pipe whose reader has gone) and checks its standard output, standard error
// and exit status. Every case of the portable table runs twice, with standard
// input a pipe and a file. Prints one line per failed case and a closing
// count; the exit status is non-zero when any case failed.
//
// Then the diagnostics, with the test-only probe. What needs no Windows parent
// is in the unit tests.
//
// usage: windows_driver PROGRAM.exe PROBE.exe
#include <cstdio>
#include <string>
#include <vector>

#include "base/windows_api.hpp"
#include "streams/stream_error.hpp"
#include "streams/system.hpp"
#include "tests/support/end_to_end_cases.hpp"
#include "tests/windows/diagnostics_end_to_end_windows.hpp"
#include "tests/windows/run_program_windows.hpp"
#include "tests/windows/windows_tally.hpp"

namespace sum64 {
namespace {

using end_to_end::matches_pattern;
using end_to_end::printable;
using end_to_end::report;
using windows_testing::Expected;
using windows_testing::Input;
using windows_testing::Launch;
using windows_testing::Outcome;
using windows_testing::Output;
using windows_testing::run_case;
using windows_testing::system_message;
using windows_testing::Tally;

struct HandleCase {
    std::string name;
    std::string input;
    Input input_kind;
    Output output_kind;
    Output error_kind;
    Expected expected;
};

constexpr std::uint32_t access_denied = 5;  // ERROR_ACCESS_DENIED
constexpr std::uint32_t broken_pipe = 232;  // ERROR_NO_DATA: the pipe is being closed

std::vector<HandleCase> handle_cases() {
    const std::string empty_input = report("sum/main.cpp", "index out of bounds: the len is 0 but the index is 0");
    const std::string bad_token = report("sum/main.cpp", "请输入有效整数: IntegerParseError { kind: InvalidDigit }");
    // Compared with this system's own text for the code, never a fixed one.
    const std::string reader_gone =
        report("streams/standard_streams.cpp", "failed printing to stdout: " + system_message(broken_pipe) +
                                                   " (os error " + std::to_string(broken_pipe) + ")");
    const std::string read_refused =
        report("sum/main.cpp", ": OsError { code: " + std::to_string(access_denied) +
                                   ", kind: PermissionDenied, message: \"" + system_message(access_denied) + "\" }");
    return {
        {"stdin a pipe ended without a line feed", "7 8", Input::pipe, Output::pipe, Output::pipe, {"15\n", "", 0}},
        {"stdin a pipe with far more than the line",
         "3 4\n" + std::string(1 << 20, 'x'),
         Input::pipe,
         Output::pipe,
         Output::pipe,
         {"7\n", "", 0}},
        {"stdin a file it may not read",
         "3 4\n",
         Input::write_only_file,
         Output::pipe,
         Output::pipe,
         {"", read_refused, 101}},
        {"stdin the NUL device", "", Input::nul_device, Output::pipe, Output::pipe, {"", empty_input, 101}},
        {"stdin missing", "", Input::none, Output::pipe, Output::pipe, {"", empty_input, 101}},
        {"stdout a file", "3 4\n", Input::pipe, Output::file, Output::pipe, {"7\n", "", 0}},
        {"stdout a file, stdin a file", "-5 3", Input::file, Output::file, Output::pipe, {"-2\n", "", 0}},
        {"stdout missing", "3 4\n", Input::pipe, Output::none, Output::pipe, {"", "", 0}},
        {"stdout missing, a failure", "1 x\n", Input::pipe, Output::none, Output::pipe, {"", bad_token, 101}},
        {"stdout a pipe whose reader has gone",
         "3 4\n",
         Input::pipe,
         Output::reader_gone,
         Output::pipe,
         {"", reader_gone, 101}},
        {"stderr a file", "1 x\n", Input::pipe, Output::pipe, Output::file, {"", bad_token, 101}},
        {"stderr missing, a failure", "1 x\n", Input::pipe, Output::pipe, Output::none, {"", "", 101}},
        {"stderr missing, a success", "3 4\n", Input::pipe, Output::pipe, Output::none, {"7\n", "", 0}},
        {"stderr a pipe whose reader has gone", "1 x\n", Input::pipe, Output::pipe, Output::reader_gone, {"", "", 101}},
        {"every handle missing", "", Input::none, Output::none, Output::none, {"", "", 101}},
    };
}

int run_all(const std::wstring& program, const std::wstring& probe) {
    // The report's tail follows this setting; the cases expect the default.
    SetEnvironmentVariableW(L"SUM64_STACK_TRACE", nullptr);
    Tally tally;
    for (const end_to_end::Case& c : end_to_end::portable_cases()) {
        const Expected expected{c.output, c.errors, static_cast<std::uint32_t>(c.status)};
        for (const auto& [kind, variant] :
             {std::pair{Input::pipe, ", stdin a pipe"}, std::pair{Input::file, ", stdin a file"}}) {
            run_case(tally, c.name + variant, {program, c.input, kind, Output::pipe, Output::pipe}, expected);
        }
    }
    for (const HandleCase& c : handle_cases()) {
        run_case(tally, c.name, {program, c.input, c.input_kind, c.output_kind, c.error_kind}, c.expected);
    }
    windows_testing::check_diagnostics(tally, program, probe);
    return tally.finish();
}

}  // namespace
}  // namespace sum64

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: windows_driver PROGRAM.exe PROBE.exe\n", stderr);
        return 2;
    }
    return sum64::run_all(argv[1], argv[2]);
}
