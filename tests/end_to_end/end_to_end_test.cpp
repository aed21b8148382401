// The built program with real standard handles, on both systems: the table of
// cases from a pipe and from a file, then each kind of handle a parent can
// give (a file, the null device, none, a pipe whose reader has gone); and the
// program's bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/end_to_end/outcome_checks.hpp"
#include "tests/end_to_end/run_program.hpp"
#include "tests/end_to_end/system_errors.hpp"
#include "tests/support/end_to_end_cases.hpp"

namespace sum64::end_to_end {
namespace {

class PortableCase : public ::testing::TestWithParam<Case> {};

TEST_P(PortableCase, FromAPipeAndFromAFile) {
    const auto& c = GetParam();
    for (const Input kind : {Input::pipe, Input::file}) {
        SCOPED_TRACE(kind == Input::pipe ? "pipe" : "file");
        expect_outcome(run_program({{SUM64_PROGRAM}, c.input, kind, Output::pipe, Output::pipe, {}}), c.output,
                       c.errors, c.status);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PortableCase, ::testing::ValuesIn(portable_cases()), case_name<Case>);

struct HandleCase {
    std::string name;
    std::string input;
    Input input_kind;
    Output output_kind;
    Output error_kind;
    std::string output;
    std::string errors;  // a pattern
    int status;
};

// Test frameworks name a case by its name, not its bytes.
void PrintTo(const HandleCase& c, std::ostream* out) { *out << c.name; }

std::vector<HandleCase> handle_cases() {
    const std::string empty_input = report("sum/main.cpp", "index out of bounds: the len is 0 but the index is 0");
    const std::string bad_token = report("sum/main.cpp", "请输入有效整数: IntegerParseError { kind: InvalidDigit }");
    // Compared with this system's own text for the code, never a fixed one.
    const std::string reader_gone = report("streams/standard_streams.cpp", print_failure(broken_pipe));
    const std::string read_refused_report = report("sum/main.cpp", read_failure(read_refused));
    return {
        {"stdin a pipe ended without a line feed", "7 8", Input::pipe, Output::pipe, Output::pipe, "15\n", "", 0},
        {"stdin a pipe with far more than the line", "3 4\n" + std::string(1 << 20, 'x'), Input::pipe, Output::pipe,
         Output::pipe, "7\n", "", 0},
        {"stdin a file it may not read", "3 4\n", Input::write_only_file, Output::pipe, Output::pipe, "",
         read_refused_report, 101},
        {"stdin the null device", "", Input::null_device, Output::pipe, Output::pipe, "", empty_input, 101},
        {"stdin missing", "", Input::closed, Output::pipe, Output::pipe, "", empty_input, 101},
        {"stdout a file", "3 4\n", Input::pipe, Output::file, Output::pipe, "7\n", "", 0},
        {"stdout a file, stdin a file", "-5 3", Input::file, Output::file, Output::pipe, "-2\n", "", 0},
        {"stdout missing", "3 4\n", Input::pipe, Output::closed, Output::pipe, "", "", 0},
        {"stdout missing, a failure", "1 x\n", Input::pipe, Output::closed, Output::pipe, "", bad_token, 101},
        {"stdout a pipe whose reader has gone", "3 4\n", Input::pipe, Output::reader_gone, Output::pipe, "",
         reader_gone, 101},
        {"stderr a file", "1 x\n", Input::pipe, Output::pipe, Output::file, "", bad_token, 101},
        // Standard error's errors are dropped: the status is kept.
        {"stderr missing, a failure", "1 x\n", Input::pipe, Output::pipe, Output::closed, "", "", 101},
        {"stderr missing, a success", "3 4\n", Input::pipe, Output::pipe, Output::closed, "7\n", "", 0},
        {"stderr a pipe whose reader has gone, a failure", "1 x\n", Input::pipe, Output::pipe, Output::reader_gone, "",
         "", 101},
        {"stderr a pipe whose reader has gone, a success", "3 4\n", Input::pipe, Output::pipe, Output::reader_gone,
         "7\n", "", 0},
        {"every handle missing", "", Input::closed, Output::closed, Output::closed, "", "", 101},
    };
}

class StandardHandles : public ::testing::TestWithParam<HandleCase> {};

TEST_P(StandardHandles, GiveTheOutcomeOfTheirKind) {
    const auto& c = GetParam();
    expect_outcome(run_program({{SUM64_PROGRAM}, c.input, c.input_kind, c.output_kind, c.error_kind, {}}), c.output,
                   c.errors, c.status);
}

INSTANTIATE_TEST_SUITE_P(Table, StandardHandles, ::testing::ValuesIn(handle_cases()), case_name<HandleCase>);

// The line through a pipe in pieces, each read on its own: tokens, white
// space above U+007F, other characters and malformed ones cut between reads,
// at the edges of the program's 64-byte blocks too. Every cut of a case
// gives its one outcome.
struct PacedCase {
    std::string name;
    std::string input;
    std::vector<std::vector<std::size_t>> cuts;  // the sizes of the pieces of each run
    std::string output;
    std::string errors;  // a pattern
    int status;
};

void PrintTo(const PacedCase& c, std::ostream* out) { *out << c.name; }

// Runs of two pieces, the first of each size from `first` to `last`.
std::vector<std::vector<std::size_t>> first_pieces(std::size_t first, std::size_t last) {
    std::vector<std::vector<std::size_t>> cuts;
    for (std::size_t size = first; size <= last; ++size) cuts.push_back({size});
    return cuts;
}

std::vector<PacedCase> paced_cases() {
    const std::string invalid_utf8 =
        report("sum/main.cpp", ": StreamError { kind: InvalidData, message: \"stream did not contain valid UTF-8\" }");
    const std::string invalid_digit =
        report("sum/main.cpp", "请输入有效整数: IntegerParseError { kind: InvalidDigit }");
    // 3 and 4, then white space to the edge of the first block and beyond.
    const std::string to_block_edge = "3 4" + std::string(58, ' ');
    return {
        {"a nineteen-digit token cut anywhere", "1 1234567890123456789 \n", first_pieces(1, 22),
         "1234567890123456790\n", "", 0},
        {"a token cut in every piece", "12 345\n", {{1, 1, 1, 1, 1, 1}}, "357\n", "", 0},
        {"wide white space cut inside",
         "5\xE3\x80\x80"
         "6\xC2\xA0"
         "7\n",
         first_pieces(1, 7), "11\n", "", 0},
        {"wide white space at the block edge",
         to_block_edge + "\xE3\x80\x80"
                         "5\xE2\x80\xA8"
                         "6\n",
         first_pieces(60, 70), "7\n", "", 0},
        {"a token across the block edge", to_block_edge + "12345678901234567890 1\n", first_pieces(60, 68), "",
         report("sum/main.cpp", "请输入有效整数: IntegerParseError { kind: PosOverflow }"), 101},
        {"a character cut inside joins its token",
         "1 2\xC3\xA9"
         "3\n",
         first_pieces(3, 5), "", invalid_digit, 101},
        {"a character cut inside and broken",
         "1 2 \xE3\x80"
         "x\n",
         first_pieces(4, 6), "", invalid_utf8, 101},
        {"a bad token, then a malformed byte pieces later",
         "1 x 2 " + std::string(200, '7') + " \xFF\n",
         {{2, 4, 100}, {6, 150, 50}},
         "",
         invalid_utf8,
         101},
        {"a bad token, then more pieces",
         "1 x " + std::string(300, '8') + "\n",
         {{3, 100, 100}},
         "",
         invalid_digit,
         101},
        {"the line ends with its last piece", "7 8", {{1, 2}}, "15\n", "", 0},
    };
}

class PacedPipe : public ::testing::TestWithParam<PacedCase> {};

TEST_P(PacedPipe, CutsChangeNothing) {
    const auto& c = GetParam();
    for (const std::vector<std::size_t>& pieces : c.cuts) {
        SCOPED_TRACE("first piece of " + std::to_string(pieces.front()) + " bytes");
        Launch launch{{SUM64_PROGRAM}, c.input, Input::paced_pipe, Output::pipe, Output::pipe, {}};
        launch.pieces = pieces;
        expect_outcome(run_program(launch), c.output, c.errors, c.status);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PacedPipe, ::testing::ValuesIn(paced_cases()), case_name<PacedCase>);

TEST(Program, HoldsNoPathOfTheBuildMachine) {
    std::ifstream program(native_path(SUM64_PROGRAM), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(program)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(SUM64_SOURCE_DIR), std::string::npos);
}

}  // namespace
}  // namespace sum64::end_to_end
