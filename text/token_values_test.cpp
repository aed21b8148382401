// The walk that converts a whole line against the plain rules, the
// reference splitter and parse_integer_token token by token, on the same
// bytes: tokens at every place in a block, across blocks, near both ends of
// the line, and failing tokens anywhere.
#include "text/token_values.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/token_outcome.hpp"
#include "text/forms.hpp"

namespace sum64 {
namespace {

using Outcome = test_support::TokenOutcome;
using test_support::token_by_token;

Outcome whole_line(const TextForm& form, std::string_view line) {
    Numbers numbers;
    const auto appended = append_token_values(form, line, numbers);
    Outcome outcome{std::vector<std::int64_t>(numbers.data(), numbers.data() + numbers.size()), std::nullopt};
    if (!appended) outcome.error = appended.error();
    return outcome;
}

void expect_same(const std::string& line) {
    // Exactly the line's bytes, so that a read beyond either end shows under
    // a memory checker.
    const std::vector<char> bytes(line.begin(), line.end());
    const std::string_view view(bytes.data(), bytes.size());
    const Outcome expected = token_by_token(view);
    // Every form of the walk that this machine runs.
    for (const TextForm* form : available_forms()) {
        const Outcome actual = whole_line(*form, view);
        ASSERT_EQ(actual.values, expected.values)
            << "form " << form->name << ", line of " << line.size() << " bytes: " << line.substr(0, 200);
        ASSERT_EQ(actual.error, expected.error)
            << "form " << form->name << ", line of " << line.size() << " bytes: " << line.substr(0, 200);
    }
}

// Tokens where the word arithmetic could go wrong: each length's edges, the
// range's edges, signs, and bytes next to the digits.
const std::vector<std::string> edge_tokens = {
    "0",
    "7",
    "-0",
    "+0",
    "-7",
    "+7",
    "+",
    "-",
    "--1",
    "+-1",
    "1-",
    "1+",
    "x",
    "1x",
    "x1",
    "/",
    ":",
    "99999999",
    "100000000",
    "-12345678",
    "123456789",
    "9999999999999999",
    "12345678901234567",
    "999999999999999999",
    "1000000000000000000",
    "9223372036854775807",
    "9223372036854775808",
    "-9223372036854775808",
    "-9223372036854775809",
    "+9223372036854775807",
    "9999999999999999999",
    "10000000000000000000",
    "18446744073709551616",
    "00000000000000000000000000042",
    "-0000000000000000000001",
    "1234567890123456789x",
    "123456789012345678x",
    "12345678901234567/",
    "1234567:",
    "١٢",
    "１２",
    "9\xC2\xA1",
    "\xE2\x80\x8B"
    "5",
};
const std::vector<std::string>& separators = test_support::white_space_samples();

// GCC 12 at -O3 warns that a string's insert or replace below may copy onto
// itself (-Wrestrict), which none does; as an error it failed the Release
// build. CONTRIBUTING.md lists it.
#ifndef __clang__  // clang does not know the warning
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TEST(TokenValues, EveryEdgeTokenAtEveryPlaceOfABlock) {
    for (const std::string& token : edge_tokens) {
        for (std::size_t before = 0; before <= 140; ++before) {
            const std::string lead(before % 2 == 0 ? std::string(before, ' ')
                                                   : std::string(before, '1').replace(before - 1, 1, " "));
            expect_same(lead + token);
            expect_same(lead + token + " 5");
            expect_same(lead + token + "\xE3\x80\x80" + std::string(before % 70, '3'));
        }
    }
}
// Lists of one-digit tokens one byte apart, whose blocks the walk takes
// whole: starting at an even or an odd byte, cut at every length, and with
// one byte anywhere made a token character, a longer token, other white
// space or a failing token.
TEST(TokenValues, OneDigitListsWithOneChangeAnywhere) {
    std::string digits;
    for (std::size_t i = 0; i < 160; ++i) digits += std::string(1, static_cast<char>('0' + (i * 7) % 10)) + " ";
    for (const std::string lead : {"", " ", "12 ", "\t"}) {
        const std::string list = lead + digits;
        for (std::size_t length = 0; length <= list.size(); ++length) expect_same(list.substr(0, length));
        for (std::size_t at = 0; at < 270; ++at) {
            for (const std::string change : {"x", "-", "+", "5", "\t", "\xC2\xA0", "\xE3\x80\x80", "99", "/", ":"}) {
                expect_same(std::string(list).replace(at, 1, change));
            }
        }
    }
}
#ifndef __clang__
#pragma GCC diagnostic pop
#endif

// Blocks of plain tokens alone are taken whole, their tests kept for the
// block's end: an edge token, or a plain token of any length and sign, at
// every place among plain tokens, alone in its block, ending in the next,
// or ending the line.
std::string plain_tokens(std::size_t size) {
    const std::vector<std::string> tokens = {
        "12", "-345", "6", "+78", "9012345678901234", "-567890123456789012", "34", "5678901234567890123", "0", "-9"};
    std::string line;
    for (std::size_t i = 0; line.size() < size; ++i) line += tokens[i % tokens.size()] + " ";
    return line;
}

TEST(TokenValues, EdgeAndLongTokensAmongPlainTokens) {
    const std::string around = plain_tokens(260);
    std::vector<std::string> tokens = edge_tokens;
    for (std::size_t digits = 1; digits <= 22; ++digits) {
        for (const std::string sign : {"", "-", "+"}) {
            tokens.push_back(sign + std::string(digits, '9'));
            tokens.push_back(sign + "1" + std::string(digits - 1, '0'));
            tokens.push_back(sign + std::string(digits - 1, '0') + "7");
        }
    }
    for (const std::string& token : tokens) {
        for (std::size_t at = 0; at <= 200; ++at) {
            expect_same(around.substr(0, at) + " " + token + " " + around.substr(at));
            expect_same(around.substr(0, at) + token + around.substr(at));
            expect_same(around.substr(0, at) + token);
        }
    }
}

// Plain tokens are taken two at a time, the last one of a block alone: two
// tokens side by side, each of every kind that the step must get exactly
// right or send the block token by token (the longest, the range's edges,
// twenty bytes with and without a digit in the twentieth place, some whose
// value is a multiple of 2^64 apart from one in range, either sign with
// and without digits, a byte between the signs where a sign would be), at
// every place in a block, so that each kind stands
// first and second in a pair, left over, and open from the block before.
TEST(TokenValues, TwoTokensSideBySideAmongPlainTokens) {
    const std::vector<std::string> kinds = {
        "7",
        "-7",
        "9999999999999999",
        "+999999999999999",
        "12345678901234567",
        "-1234567890123456",
        "9223372036854775807",
        "-9223372036854775807",
        "-9223372036854775808",
        "9223372036854775808",
        "9999999999999999999",
        "+9999999999999999999",
        "09223372036854775807",
        "10000000000000000000",
        "90000000000000000001",
        "20000000000000000000",
        "36893488147419103232",
        "-",
        "+",
        "+7",
        "-0",
        ",1",
        "1-",
        "123456789012345678901",
    };
    const std::string around = plain_tokens(200);
    for (const std::string& first : kinds) {
        for (const std::string& second : kinds) {
            for (std::size_t at = 0; at <= 70; ++at) {
                expect_same(around.substr(0, at) + " " + first + " " + second + " " + around.substr(at));
            }
        }
    }
}

TEST(TokenValues, RandomLinesOfPlainAndFailingTokens) {
    std::mt19937 random(5);
    for (int line_number = 0; line_number < 4000; ++line_number) {
        std::string line;
        const std::size_t tokens = random() % 60;
        const bool with_edges = random() % 3 == 0;
        for (std::size_t i = 0; i < tokens; ++i) {
            if (random() % 2 == 0) line += separators[random() % separators.size()];
            if (with_edges && random() % 8 == 0) {
                line += edge_tokens[random() % edge_tokens.size()];
            } else {
                const unsigned sign = random() % 4;
                if (sign == 1) line += '-';
                if (sign == 2) line += '+';
                const std::size_t digits = 1 + random() % (random() % 4 == 0 ? 22 : 19);
                for (std::size_t d = 0; d < digits; ++d) line += static_cast<char>('0' + random() % 10);
            }
            line += separators[random() % separators.size()];
        }
        // Now and then the last token runs to the line's end.
        if (random() % 3 == 0 && !line.empty()) line.pop_back();
        expect_same(line);
    }
}

TEST(TokenValues, TokensThatEndWhereBlocksEnd) {
    for (std::size_t length = 1; length <= 24; ++length) {
        for (std::size_t blocks = 1; blocks <= 3; ++blocks) {
            const std::size_t line_size = 64 * blocks;
            for (std::size_t gap = 1; gap <= 3; ++gap) {
                std::string line(line_size - length, ' ');
                for (std::size_t i = 0; i + gap + length < line.size(); i += gap + length) {
                    line.replace(i, length, std::string(length, '4'));
                }
                expect_same(line + std::string(length, '8'));
                expect_same(line + std::string(length - 1, '8') + "-");
            }
        }
    }
    // One token longer than several blocks, ended by the line or by a space.
    expect_same(std::string(200, '0') + "12");
    expect_same(std::string(200, '0') + "12 3");
    expect_same(std::string(130, '9'));
}

TEST(TokenValues, LinesWithoutTokens) {
    for (const std::string line : {"", " ", "\n", "\r\n", " \t\xE3\x80\x80\r\n"}) {
        expect_same(line);
        expect_same(std::string(150, ' ') + line);
    }
}

TEST(TokenValues, ValuesBeforeTheFailingTokenAreKept) {
    for (const TextForm* form : available_forms()) {
        Numbers numbers;
        const auto appended = append_token_values(*form, "1 2 3 x 5", numbers);
        ASSERT_FALSE(appended);
        EXPECT_EQ(appended.error().kind, IntegerParseErrorKind::InvalidDigit);
        EXPECT_EQ(std::vector<std::int64_t>(numbers.data(), numbers.data() + numbers.size()),
                  (std::vector<std::int64_t>{1, 2, 3}));
    }
}

}  // namespace
}  // namespace sum64
