// The last-resort ends that only POSIX can lead the program into: a stack
// limit or a blocked signal inherited from the parent, a stack that runs out
// anywhere, other segmentation faults, and an address-space limit.
#include <gtest/gtest.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/end_to_end/run_program.hpp"
#include "tests/support/end_to_end_cases.hpp"

namespace sum64::end_to_end {
namespace {

// The aborts and faults of this program's tests, the portable ones too,
// leave no core files behind.
class NoCoreFiles : public ::testing::Environment {
    void SetUp() override {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    }
};
const auto* const no_core_files = ::testing::AddGlobalTestEnvironment(new NoCoreFiles);

// The program's full name, found on the search path as a shell would.
std::string on_search_path(const std::string& program) {
    const char* const path = std::getenv("PATH");
    std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
    while (!directories.empty()) {
        const std::size_t end = std::min(directories.find(':'), directories.size());
        const std::string candidate = std::string(directories.substr(0, end)) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        directories.remove_prefix(std::min(end + 1, directories.size()));
    }
    return program;
}

Outcome run(std::vector<std::string> command, std::string input) {
    return run_program({std::move(command), std::move(input), Input::pipe, Output::pipe, Output::pipe, {}});
}

void expect_errors(const Outcome& outcome, std::string_view pattern) {
    EXPECT_TRUE(matches_pattern(pattern, outcome.errors))
        << "stderr: " << printable(outcome.errors) << "\nwanted: " << printable(pattern);
}

void expect_signal(const Outcome& outcome, int signal) {
    EXPECT_FALSE(outcome.status.has_value()) << "exited with " << *outcome.status;
    EXPECT_EQ(outcome.signal, signal);
}

// A stack limit is inherited; the notice is written under it all the same.
TEST(StackOverflow, NoticeAlsoUnderTheParentsStackLimit) {
    const Outcome outcome = run({on_search_path("prlimit"), "--stack=262144", SUM64_PROBE, "exhaust-stack"}, "");
    EXPECT_EQ(outcome.errors, "\nthread 'main' has overflowed its stack\n");
    expect_signal(outcome, SIGSEGV);
}

void block_segmentation_faults() {
    sigset_t blocked;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGSEGV);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
}

// A mask is inherited; the handler must run all the same.
TEST(StackOverflow, NoticeAlsoWhenTheParentBlockedTheSignal) {
    Launch launch{{SUM64_PROBE, "exhaust-stack"}, "", Input::pipe, Output::pipe, Output::pipe, {},
                  block_segmentation_faults};
    const Outcome outcome = run_program(launch);
    EXPECT_EQ(outcome.errors, "\nthread 'main' has overflowed its stack\n");
    expect_signal(outcome, SIGSEGV);
}

void tiny_stack_at_fixed_addresses() {
    const rlimit eight_kib{8192, 8192};
    ::setrlimit(RLIMIT_STACK, &eight_kib);
    ::personality(ADDR_NO_RANDOMIZE);
}

// With the stack this small, where it runs out moves with the size of the
// environment: before the program starts, inside its first read while the
// streams are being set up, in the report, or in the unwinding after it.
// Wherever it is, the end is the notice (or no word, before the handler is
// in place), never a runtime's abort of its own.
TEST(StackOverflow, EveryPlaceTheStackCanRunOutEndsTheSameWay) {
    const std::string report_text = report("sum/main.cpp", "index out of bounds: the len is 1 but the index is 1");
    const std::string notice = "\nthread 'main' has overflowed its stack\n";
    int notices = 0;
    constexpr int could_not_start = 127;
    for (std::size_t padding = 0; padding <= 16000; padding += 16) {
        Launch launch{{SUM64_PROGRAM},
                      "5\n",
                      Input::pipe,
                      Output::pipe,
                      Output::pipe,
                      {"PADDING=" + std::string(padding, 'p')},
                      tiny_stack_at_fixed_addresses};
        const Outcome outcome = run_program(launch);
        // The arguments and environment no longer fit the stack.
        if (outcome.status == could_not_start) break;
        SCOPED_TRACE(padding);
        if (outcome.status) {
            EXPECT_EQ(*outcome.status, 101);
            EXPECT_TRUE(matches_pattern(report_text, outcome.errors)) << printable(outcome.errors);
            continue;
        }
        EXPECT_EQ(outcome.signal, SIGSEGV) << printable(outcome.errors);
        const std::string_view errors = outcome.errors;
        const bool noticed = errors.ends_with(notice);
        if (noticed) {
            const std::string_view before = errors.substr(0, errors.size() - notice.size());
            EXPECT_TRUE(before.empty() || matches_pattern(report_text, before)) << printable(outcome.errors);
        } else {
            EXPECT_EQ(printable(errors), "");  // it ran out before the handler was in place
        }
        notices += noticed;
    }
    // A 32-bit C library's start-up, and the dynamic loader's, need more of
    // this stack than the whole run after it, so there the stack only ever
    // runs out before the start.
    if constexpr (sizeof(void*) == 8 && SUM64_PROGRAM_STATIC) {
        EXPECT_GT(notices, 0) << "the stack never ran out inside the program";
    }
}

TEST(StackOverflow, OtherSegmentationFaultsAreNotTakenForIt) {
    for (const std::string mode : {"write-through-null", "raise-segv"}) {
        SCOPED_TRACE(mode);
        const Outcome outcome = run({SUM64_PROBE, mode}, "");
        EXPECT_EQ(outcome.errors, "");
        expect_signal(outcome, SIGSEGV);
    }
}

TEST(AllocationFailure, LineLongerThanTheAddressSpaceAllows) {
    // 64 MiB of digits under a 32 MiB address space: the input line cannot grow.
    const Outcome outcome =
        run({on_search_path("prlimit"), "--as=33554432", SUM64_PROGRAM}, std::string(64 << 20, '1'));
    expect_errors(outcome, "memory allocation of # bytes failed\n");
    EXPECT_EQ(outcome.output, "");
    expect_signal(outcome, SIGABRT);
}

}  // namespace
}  // namespace sum64::end_to_end
