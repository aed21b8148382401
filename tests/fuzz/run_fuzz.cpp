// The whole run, process entry to exit status, on a scripted system, against
// the outcome the rules give for the input. The first two bytes plan the
// system: how many bytes a read hands out, what the input ends with, whether
// standard output and standard error are files or consoles and take a byte
// at a time, and whether calls are interrupted. Where the plan says so, a
// third byte gives a count of reads (up to 15) and that many bytes after it
// the size of each (1 to 256), so that the input is cut where the fuzzer
// chooses. The rest is standard input.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "streams/stream_error.hpp"
#include "tests/fuzz/difference.hpp"
#include "tests/reference/run_reference.hpp"
#include "tests/support/scripted_run.hpp"
#include "tests/support/scripted_system.hpp"

namespace sum64::fuzz {
namespace {

using reference::ExpectedErrors;

constexpr std::array<std::size_t, 8> read_sizes = {static_cast<std::size_t>(-1), 1, 2, 3, 7, 64, 4095, 12287};
// What reads give once the input is used up: the end, a pipe whose writer
// has gone, a handle gone invalid, or a read error.
const std::array<OsErrorCode, 4> end_errors = {0, EPIPE, invalid_handle_error, EIO};

void plan_output(ScriptedSystem::Stream& stream, unsigned plan) {
    stream.console = (plan & 1) != 0;
    if ((plan & 2) != 0) stream.write_limit = 1;
}

reference::ErrorsCheck errors_check;

constexpr unsigned pieces_planned = 32;
constexpr unsigned most_pieces = 15;

void check_run(std::string_view plan, std::string_view pieces, std::string_view input) {
    const unsigned reading = plan.size() > 0 ? static_cast<unsigned char>(plan[0]) : 0;
    const unsigned writing = plan.size() > 1 ? static_cast<unsigned char>(plan[1]) : 0;

    ScriptedSystem system;
    system.input.input = input;
    system.input.read_limit = read_sizes[reading & 7];
    for (const char size : pieces) system.input.read_sizes.push_back(std::size_t{static_cast<unsigned char>(size)} + 1);
    const OsErrorCode end_error = end_errors[(reading >> 3) & 3];
    if (end_error != 0) system.input.read_error = end_error;
    plan_output(system.output, writing & 3);
    plan_output(system.error, (writing >> 2) & 3);
    if ((writing & 16) != 0) {
        system.fault = [](std::size_t number, ScriptedSystem::Call call) -> std::optional<Transfer> {
            const bool transfer = call == ScriptedSystem::Call::read_bytes ||
                                  call == ScriptedSystem::Call::write_bytes ||
                                  call == ScriptedSystem::Call::write_console;
            if (transfer && number % 3 == 1) return Transfer{Transfer::Outcome::interrupted};
            return std::nullopt;
        };
    }

    reference::RunOutcome expected = reference::expected_run(input);
    // Only a read that finds no line feed meets the error at the end.
    if (end_error == EIO && input.find('\n') == std::string_view::npos) {
        expected = {101, "", reference::FailurePoint::read,
                    ": OsError { code: " + std::to_string(EIO) + ", kind: Uncategorized, message: \"error " +
                        std::to_string(EIO) + "\" }"};
    }

    const ObservedRun run = run_program_on(system);
    require(run.status.has_value() && *run.status == expected.status, "status");
    require(run.output == expected.output, "standard output");
    const bool failed = expected.failure != reference::FailurePoint::none;
    const std::string difference =
        errors_check.differences(run.errors, {failed ? ExpectedErrors::Shape::report : ExpectedErrors::Shape::nothing,
                                              expected.failure, expected.message, failed});
    require(difference.empty(), difference);
}

}  // namespace
}  // namespace sum64::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The report's tail follows this setting; the hint is what the rules model.
    unsetenv("SUM64_STACK_TRACE");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view plan = bytes.substr(0, 2);
    bytes.remove_prefix(plan.size());
    std::string_view pieces;
    if (!plan.empty() && (static_cast<unsigned char>(plan[0]) & sum64::fuzz::pieces_planned) != 0 && !bytes.empty()) {
        const std::size_t count =
            std::min<std::size_t>(static_cast<unsigned char>(bytes[0]) & sum64::fuzz::most_pieces, bytes.size() - 1);
        pieces = bytes.substr(1, count);
        bytes.remove_prefix(1 + count);
    }
    sum64::fuzz::check_run(plan, pieces, bytes);
    return 0;
}
