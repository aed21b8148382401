#include "tests/windows/diagnostics_end_to_end_windows.hpp"

#include <optional>
#include <string_view>

#include "base/windows_api.hpp"
#include "tests/support/end_to_end_cases.hpp"
#include "tests/support/report_endings.hpp"

namespace sum64::windows_testing {
namespace {

using end_to_end::ending_problem;
using end_to_end::printable;
using end_to_end::report;
using end_to_end::report_lines;

constexpr std::uint32_t fail_fast_status = 0xC0000409;  // STATUS_STACK_BUFFER_OVERRUN
constexpr std::uint32_t broken_pipe = 232;              // ERROR_NO_DATA
constexpr std::string_view bad_token = "请输入有效整数: IntegerParseError { kind: InvalidDigit }";

std::wstring wide(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The children inherit the setting from this process.
void set_stack_trace_setting(const std::optional<std::string>& value) {
    SetEnvironmentVariableW(L"SUM64_STACK_TRACE", value ? wide(*value).c_str() : nullptr);
}

std::optional<Outcome> run(Tally& tally, const std::string& name, const Launch& launch) {
    try {
        return run_program(launch);
    } catch (const std::exception& error) {
        tally.fail(name, error.what());
        return std::nullopt;
    }
}

void expect_ending(Tally& tally, const std::string& name, const Outcome& outcome, std::string_view lines,
                   StackTraceSetting setting, std::string_view failing_function) {
    const std::string problem = ending_problem(outcome.errors, lines, setting, failing_function);
    tally.expect(
        problem.empty() && outcome.status == 101, name,
        problem + "; status " + std::to_string(outcome.status) + "; stderr \"" + shortened(outcome.errors) + "\"");
}

void check_settings(Tally& tally, const std::wstring& program) {
    const std::string print_failure =
        report_lines("streams/standard_streams.cpp", "failed printing to stdout: " + system_message(broken_pipe) +
                                                         " (os error " + std::to_string(broken_pipe) + ")");
    for (const auto& c : end_to_end::stack_trace_setting_cases()) {
        set_stack_trace_setting(c.value);
        const std::string name = "stack-trace setting " + c.name;
        if (const auto bad = run(tally, name, {program, "x\n"})) {
            expect_ending(tally, name + ", a bad token", *bad, report_lines("sum/main.cpp", bad_token), c.setting,
                          "run_sum_command");
        }
        if (const auto unprinted = run(tally, name, {program, "3 4\n", Input::pipe, Output::reader_gone})) {
            expect_ending(tally, name + ", a print failure", *unprinted, print_failure, c.setting, "print_or_raise");
        }
        // A successful run never gets as far as the setting.
        run_case(tally, name + ", a success", {program, "3 4\n"}, {"7\n", "", 0});
    }
}

// Every failure point of the table, with each kind of trace: the failed
// check's frame at the header's line, and main.
void check_failure_points(Tally& tally, const std::wstring& program) {
    for (const end_to_end::Case& c : end_to_end::portable_cases()) {
        if (c.status != 101) continue;
        const std::string lines = c.errors.substr(0, c.errors.size() - end_to_end::hint_line.size());
        for (const auto& [value, setting] :
             {std::pair{"1", StackTraceSetting::short_trace}, std::pair{"full", StackTraceSetting::full_trace}}) {
            set_stack_trace_setting(value);
            const std::string name = "trace of " + c.name + ", setting " + value;
            if (const auto outcome = run(tally, name, {program, c.input})) {
                expect_ending(tally, name, *outcome, lines, setting, "");
            }
        }
    }
    set_stack_trace_setting(std::nullopt);
}

void check_probe(Tally& tally, const std::wstring& probe) {
    const auto probe_run = [&](std::string_view mode, std::string input = "") {
        return Launch{probe, std::move(input), Input::pipe, Output::pipe, Output::pipe, wide(mode)};
    };
    set_stack_trace_setting(std::nullopt);
    // The probe runs the entry twice; the second run reads the second line.
    run_case(tally, "hint only after the first report of a process", probe_run("two-runs", "x\ny\n"),
             {"", report("sum/main.cpp", bad_token) + report_lines("sum/main.cpp", bad_token), 101});

    for (const auto& [mode, message_line] : {std::pair{"fail-during-report-fixed", "raised inside the report"},
                                             std::pair{"fail-during-report-built", ""}}) {
        run_case(tally, mode, probe_run(mode, "x\n"),
                 {"",
                  "failed at tests/support/diagnostics_probe.cpp:#:#:\n" + std::string(message_line) +
                      "\nthread failed again while reporting a failure; aborting\n",
                  fail_fast_status});
    }
    for (const std::string_view mode : {"new", "new-array", "new-nothrow", "new-aligned"}) {
        run_case(tally, "refused " + std::string(mode), probe_run(mode),
                 {"", "memory allocation of 4611686018427387904 bytes failed\n", fail_fast_status});
    }
    // Wine reports the system's end of a stack overflow to a parent as 0;
    // the shell test checks the status the shell sees.
    if (const auto overflow = run(tally, "stack overflow", probe_run("exhaust-stack"))) {
        tally.expect(overflow->errors == "\nthread 'main' has overflowed its stack\n" && overflow->status != 101,
                     "stack overflow",
                     "status " + std::to_string(overflow->status) + "; stderr \"" + printable(overflow->errors) + "\"");
    }

    set_stack_trace_setting("1");
    if (const auto twice = run(tally, "a trace for every report", probe_run("two-runs", "x\ny\n"))) {
        const std::size_t second = twice->errors.find("\nthread 'main' failed", 1);
        Outcome first_report = *twice;
        Outcome second_report = *twice;
        first_report.errors = twice->errors.substr(0, second);
        second_report.errors = second == std::string::npos ? "" : twice->errors.substr(second);
        for (const Outcome* one : {&first_report, &second_report}) {
            expect_ending(tally, "a trace for every report", *one, report_lines("sum/main.cpp", bad_token),
                          StackTraceSetting::short_trace, "run_sum_command");
        }
    }
    set_stack_trace_setting(std::nullopt);
}

}  // namespace

void check_diagnostics(Tally& tally, const std::wstring& program, const std::wstring& probe) {
    check_settings(tally, program);
    check_failure_points(tally, program);
    check_probe(tally, probe);
    set_stack_trace_setting(std::nullopt);
}

}  // namespace sum64::windows_testing
