// Fault injection: a few runs of the whole program, each made again once for
// every system call it makes, with that call answering each way it can fail.
// Every run is checked against the rules: its status, standard output to the
// byte (nothing lost, nothing twice) and standard error (the report whole, or
// dropped where the rules drop it).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "streams/stream_error.hpp"
#include "tests/reference/run_reference.hpp"
#include "tests/support/platform_codes.hpp"
#include "tests/support/scripted_run.hpp"
#include "tests/support/scripted_system.hpp"

namespace sum64 {
namespace {

using reference::ExpectedErrors;
using reference::FailurePoint;
using Call = ScriptedSystem::Call;

enum class Fault { invalid_handle, broken_pipe, other_error, zero_bytes, part_of_the_bytes, interrupted, pending };

constexpr std::array all_faults = {Fault::invalid_handle,    Fault::broken_pipe, Fault::other_error, Fault::zero_bytes,
                                   Fault::part_of_the_bytes, Fault::interrupted, Fault::pending};

constexpr std::string_view fault_names[] = {"invalid handle",    "broken pipe", "other error", "zero bytes",
                                            "part of the bytes", "interrupted", "pending"};
constexpr std::string_view call_names[] = {"standard_handle", "is_console",   "read_bytes",
                                           "write_bytes",     "read_console", "write_console"};

bool is_error(Fault fault) {
    return fault == Fault::invalid_handle || fault == Fault::broken_pipe || fault == Fault::other_error;
}

OsErrorCode code_of(Fault fault) {
    return fault == Fault::invalid_handle ? invalid_handle_error
           : fault == Fault::broken_pipe  ? codes::broken_pipe
                                          : codes::of_no_kind;
}

Transfer answer(Fault fault, std::size_t asked) {
    switch (fault) {
    case Fault::invalid_handle:
    case Fault::broken_pipe:
    case Fault::other_error: return Transfer::failed(code_of(fault));
    case Fault::zero_bytes: return Transfer::done(0);
    case Fault::part_of_the_bytes: return Transfer::done(std::max<std::size_t>(1, asked / 2));
    case Fault::interrupted: return Transfer{Transfer::Outcome::interrupted};
    case Fault::pending: return Transfer{Transfer::Outcome::pending};
    }
    return Transfer::failed(codes::of_no_kind);
}

// A handle lookup can only fail; the console test has no failure to give.
bool can_fail(Call call, Fault fault) {
    switch (call) {
    case Call::standard_handle: return is_error(fault);
    case Call::read_bytes:
    case Call::write_bytes:
    case Call::write_console: return true;
    case Call::is_console:
    case Call::read_console: return false;
    }
    return false;
}

struct Expected {
    std::optional<int> status;  // none: ended at once
    std::string output;
    ExpectedErrors errors;
};

ExpectedErrors only(ExpectedErrors::Shape shape) {
    ExpectedErrors errors;
    errors.shape = shape;
    return errors;
}

Expected ended_at_once() { return {std::nullopt, "", only(ExpectedErrors::Shape::notice)}; }

Expected from_rules(std::string_view input) {
    const reference::RunOutcome outcome = reference::expected_run(input);
    const bool failed = outcome.failure != FailurePoint::none;
    return {outcome.status,
            outcome.output,
            {failed ? ExpectedErrors::Shape::report : ExpectedErrors::Shape::nothing, outcome.failure, outcome.message,
             failed}};
}

Expected read_failure(OsErrorCode code, std::string_view kind) {
    const std::string number = std::to_string(code);
    return {101,
            "",
            {ExpectedErrors::Shape::report, FailurePoint::read,
             ": OsError { code: " + number + ", kind: " + std::string(kind) + ", message: \"error " + number + "\" }",
             true}};
}

struct StreamSetup {
    std::string_view name;
    bool consoles;  // standard output and standard error are consoles, code page 437
};

struct Scenario {
    std::string_view name;
    std::string input;
};

std::vector<Scenario> scenarios() {
    // A U+3000 across the first refill, and the second token two refills later.
    std::string long_line = "5" + std::string(12286, ' ') + "\xE3\x80\x80" + std::string(2 * 12288, ' ') + "6\n";
    return {{"a sum", "3 4\nx\n"}, {"a bad token", "1 x 2\n"}, {"a long line", std::move(long_line)}};
}

ScriptedSystem system_for(const StreamSetup& setup, const std::string& input) {
    ScriptedSystem system;
    system.input.input = input;
    system.output.console = setup.consoles;
    system.error.console = setup.consoles;
    return system;
}

// The rules for a run whose call number `faulted` fails with `fault`, told
// by what that call was in the run without the fault.
Expected expected_with_fault(const std::string& input, const std::vector<ScriptedSystem::Record>& calls,
                             std::size_t faulted, Fault fault) {
    const ScriptedSystem::Record& call = calls[faulted];
    if (fault == Fault::part_of_the_bytes || fault == Fault::interrupted) return from_rules(input);

    switch (call.stream) {
    case StandardStream::input: {
        if (fault == Fault::pending) return ended_at_once();
        // Each refill asks for the whole buffer and gets what is left of it.
        std::size_t delivered = 0;
        for (std::size_t i = 0; i < faulted; ++i) {
            if (calls[i].call == Call::read_bytes) delivered += calls[i].size;
        }
        const std::string_view before(input.data(), std::min(delivered, input.size()));
        const bool ends_the_input = fault == Fault::invalid_handle || fault == Fault::zero_bytes ||
                                    (fault == Fault::broken_pipe && call.call == Call::read_bytes);
        if (ends_the_input) return from_rules(before);
        return read_failure(code_of(fault), fault == Fault::broken_pipe ? "BrokenPipe" : "Uncategorized");
    }
    case StandardStream::output: {
        if (fault == Fault::pending) return ended_at_once();
        // A missing standard output takes everything.
        if (fault == Fault::invalid_handle) return {0, "", only(ExpectedErrors::Shape::nothing)};
        const std::string error = fault == Fault::zero_bytes ? "failed to write the buffered data"
                                                             : "error " + std::to_string(code_of(fault)) +
                                                                   " (os error " + std::to_string(code_of(fault)) + ")";
        // The line stays collected, and the exit clean-up hands it over.
        return {101,
                from_rules(input).output,
                {ExpectedErrors::Shape::report, FailurePoint::print, "failed printing to stdout: " + error, true}};
    }
    case StandardStream::error: {
        const auto report_write = std::find_if(calls.begin(), calls.end(), [](const ScriptedSystem::Record& r) {
            return r.stream == StandardStream::error && r.call != Call::standard_handle && r.call != Call::is_console;
        });
        // Calls after the report's own (the one-time hint) are not made again.
        if (faulted > static_cast<std::size_t>(report_write - calls.begin())) return from_rules(input);
        if (fault == Fault::pending) return ended_at_once();
        Expected expected = from_rules(input);
        expected.errors.shape = ExpectedErrors::Shape::nothing;  // lost, and not written again
        return expected;
    }
    }
    return from_rules(input);
}

reference::ErrorsCheck errors_check;  // the hint comes once per process

void expect_run(ScriptedSystem& system, const Expected& expected) {
    const ObservedRun run = run_program_on(system);
    EXPECT_EQ(run.status, expected.status);
    EXPECT_EQ(run.output, expected.output);
    EXPECT_EQ(errors_check.differences(run.errors, expected.errors), "") << "standard error: " << run.errors;
}

TEST(FaultInjection, EveryCallFailingEachWay) {
    for (const StreamSetup& setup : {StreamSetup{"files", false}, StreamSetup{"consoles", true}}) {
        for (const Scenario& scenario : scenarios()) {
            SCOPED_TRACE(std::string(setup.name) + ", " + std::string(scenario.name));
            ScriptedSystem clean = system_for(setup, scenario.input);
            expect_run(clean, from_rules(scenario.input));
            const std::vector<ScriptedSystem::Record> calls = clean.calls;

            for (std::size_t faulted = 0; faulted < calls.size(); ++faulted) {
                for (const Fault fault : all_faults) {
                    if (!can_fail(calls[faulted].call, fault)) continue;
                    SCOPED_TRACE("call " + std::to_string(faulted) + " (" +
                                 std::string(call_names[static_cast<int>(calls[faulted].call)]) +
                                 "): " + std::string(fault_names[static_cast<int>(fault)]));
                    ScriptedSystem system = system_for(setup, scenario.input);
                    system.fault = [&](std::size_t number, Call) -> std::optional<Transfer> {
                        if (number != faulted) return std::nullopt;
                        return answer(fault, system.calls.back().size);
                    };
                    expect_run(system, expected_with_fault(scenario.input, calls, faulted, fault));
                }
            }
        }
    }
}

}  // namespace
}  // namespace sum64
