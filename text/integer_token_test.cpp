#include "text/integer_token.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace sum64 {
namespace {

using Kind = IntegerParseErrorKind;
using Result = std::expected<std::int64_t, IntegerParseError>;

Result value(std::int64_t v) { return v; }
Result error(Kind kind) { return std::unexpected(IntegerParseError{kind}); }

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();

struct ParseCase {
    std::string token;
    Result expected;
};

// GCC 12 at -O3 warns that a string's insert or replace below may copy onto
// itself (-Wrestrict), which none does; as an error it failed the Release
// build. CONTRIBUTING.md lists it.
#ifndef __clang__  // clang does not know the warning
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TEST(ParseIntegerToken, Table) {
    const std::string nines18(18, '9');
    const std::string nines20(20, '9');
    const std::vector<ParseCase> cases = {
        {"+5", value(5)},
        {"-0", value(0)},
        {"+0", value(0)},
        {"007", value(7)},
        {"-007", value(-7)},
        {"999999999999999", value(999999999999999)},
        {"-999999999999999", value(-999999999999999)},
        {"1000000000000000", value(1000000000000000)},
        {"9223372036854775807", value(largest)},
        {"+9223372036854775807", value(largest)},
        {"9223372036854775808", error(Kind::PosOverflow)},
        {"-9223372036854775808", value(smallest)},
        {"-9223372036854775809", error(Kind::NegOverflow)},
        {std::string(19, '0') + "9223372036854775807", value(largest)},
        {"-" + std::string(40, '0') + "9223372036854775808", value(smallest)},
        {nines20, error(Kind::PosOverflow)},
        {"-" + nines20, error(Kind::NegOverflow)},
        // The first failing byte decides, the digit test before the range tests.
        {"9223372036854775808x", error(Kind::PosOverflow)},
        {"92233720368547758070", error(Kind::PosOverflow)},
        {"922337203685477580x", error(Kind::InvalidDigit)},
        {nines18 + "x", error(Kind::InvalidDigit)},
        {"-" + nines18 + "x", error(Kind::InvalidDigit)},
        {"-92233720368547758090x", error(Kind::NegOverflow)},
        {"", error(Kind::Empty)},
        {"+", error(Kind::InvalidDigit)},
        {"-", error(Kind::InvalidDigit)},
        {"--1", error(Kind::InvalidDigit)},
        {"+-1", error(Kind::InvalidDigit)},
        {"-+1", error(Kind::InvalidDigit)},
        {"++1", error(Kind::InvalidDigit)},
        {"1-", error(Kind::InvalidDigit)},
        {"1_000", error(Kind::InvalidDigit)},
        {"1e3", error(Kind::InvalidDigit)},
        {"1.5", error(Kind::InvalidDigit)},
        {"0x10", error(Kind::InvalidDigit)},
        {"\xEF\xBC\x91\xEF\xBC\x92", error(Kind::InvalidDigit)},
        {"\xD9\xA3", error(Kind::InvalidDigit)},
        {std::string("1\0"
                     "2",
                     3),
         error(Kind::InvalidDigit)},
        {"1\x07"
         "2",
         error(Kind::InvalidDigit)},
        {" 1", error(Kind::InvalidDigit)},
        {"/", error(Kind::InvalidDigit)},
        {":", error(Kind::InvalidDigit)},
    };
    for (const auto& [token, expected] : cases) EXPECT_EQ(parse_integer_token(token), expected) << token;
}
#ifndef __clang__
#pragma GCC diagnostic pop
#endif

TEST(ParseIntegerToken, EveryLengthAroundTheUntestedPath) {
    // Digit parts of 14 to 20 bytes, with a bad byte at every place.
    for (std::size_t length = 14; length <= 20; ++length) {
        const std::string digits(length, '1');
        std::int64_t expected;
        const auto [end, parsed] = std::from_chars(digits.data(), digits.data() + length, expected);
        EXPECT_EQ(parse_integer_token(digits), parsed == std::errc{} ? value(expected) : error(Kind::PosOverflow));
        for (std::size_t bad = 0; bad < length; ++bad) {
            std::string token = "-" + digits;
            token[bad + 1] = 'a';
            EXPECT_EQ(parse_integer_token(token), error(Kind::InvalidDigit)) << token;
        }
    }
}

TEST(RenderParseError, NamesRecordFieldAndKind) {
    EXPECT_EQ(render_parse_error({Kind::Empty}), "IntegerParseError { kind: Empty }");
    EXPECT_EQ(render_parse_error({Kind::InvalidDigit}), "IntegerParseError { kind: InvalidDigit }");
    EXPECT_EQ(render_parse_error({Kind::PosOverflow}), "IntegerParseError { kind: PosOverflow }");
    EXPECT_EQ(render_parse_error({Kind::NegOverflow}), "IntegerParseError { kind: NegOverflow }");
}

// The base-ten rows of a public table of another parser, whose syntax error
// is our InvalidDigit (Empty for "") and whose range error is an overflow.
TEST(ParseIntegerToken, PublicBaseTenTable) {
    std::ifstream file(SUM64_VECTORS_DIR "/go-strconv-int64-tables.txt");
    ASSERT_TRUE(file) << "missing test vectors";
    const std::regex plain_row(R"re(^\s*\{"([^"]*)", [^,]+, (nil|ErrSyntax|ErrRange)\},)re");
    const std::regex base_row(R"re(^\s*\{"([^"]*)", 10, [^,]+, (nil|ErrSyntax|ErrRange)\},)re");
    std::size_t rows = 0;
    for (std::string line; std::getline(file, line);) {
        std::smatch row;
        if (!std::regex_search(line, row, plain_row) && !std::regex_search(line, row, base_row)) continue;
        ++rows;
        const std::string token = row[1];
        const std::string outcome = row[2];
        const Result parsed = parse_integer_token(token);
        if (outcome == "nil") {
            std::int64_t expected;
            std::from_chars(token.data() + (token[0] == '+'), token.data() + token.size(), expected);
            EXPECT_EQ(parsed, value(expected)) << token;
        } else if (outcome == "ErrSyntax") {
            EXPECT_EQ(parsed, error(token.empty() ? Kind::Empty : Kind::InvalidDigit)) << token;
        } else {
            EXPECT_EQ(parsed, error(token[0] == '-' ? Kind::NegOverflow : Kind::PosOverflow)) << token;
        }
    }
    EXPECT_EQ(rows, 25u);  // every row of the base-ten table
}

}  // namespace
}  // namespace sum64
