// The built program in what only Windows has: a library named like the
// debug-help library, left beside the program as a download could leave it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/windows_api.hpp"
#include "tests/end_to_end/run_program.hpp"
#include "tests/support/end_to_end_cases.hpp"

namespace sum64::end_to_end {
namespace {

// The program takes that library from the system folder only, so the planted
// one never runs when a trace is written. Wine is told to prefer a library
// found on disk over its own, as Windows does, so the planted one would load
// if it were looked for; loaded, it says so on standard error.
TEST(PlantedLibrary, NeverRunsWhenATraceIsWritten) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sum64-planted-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(native_path(SUM64_PROGRAM), folder / "sum64.exe",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(native_path(SUM64_PLANTED_LIBRARY), folder / "dbghelp.dll",
                               std::filesystem::copy_options::overwrite_existing);
    const Outcome outcome = run_program({{(folder / "sum64.exe").string()},
                                         "1 x\n",
                                         Input::pipe,
                                         Output::pipe,
                                         Output::pipe,
                                         {"WINEDLLOVERRIDES=dbghelp=n,b", "SUM64_STACK_TRACE=full"}});
    std::filesystem::remove_all(folder);
    EXPECT_EQ(outcome.errors.find("planted library"), std::string::npos) << printable(outcome.errors);
    EXPECT_NE(outcome.errors.find("\nstack backtrace:\n"), std::string::npos) << printable(outcome.errors);
    EXPECT_EQ(outcome.status, 101) << how_it_ended(outcome);
}

}  // namespace
}  // namespace sum64::end_to_end
