// The digit conversion eight bytes at a time against the reference parser,
// on the same bytes: every length across the word sizes,
// every position of a non-digit, the bytes next to the digits, and the
// values at the edges of the range.
#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <random>
#include <string>
#include <vector>

#include "tests/reference/integer_reference.hpp"
#include "text/integer_token.hpp"

namespace sum64 {
namespace {

// The reference's kinds in the program's enumeration, and its result as
// the program spells a result.
std::expected<std::int64_t, IntegerParseError> parse_by_reference(std::string_view token) {
    const reference::ParseResult result = reference::parse_integer_token(token);
    if (result.value) return *result.value;
    return std::unexpected(IntegerParseError{static_cast<IntegerParseErrorKind>(result.kind)});
}

void expect_same(const std::string& token) {
    // A copy of exactly the token's size, so a read past it shows under a
    // memory checker.
    const std::vector<char> bytes(token.begin(), token.end());
    const std::string_view view(bytes.data(), bytes.size());
    EXPECT_EQ(parse_integer_token(view), parse_by_reference(view)) << "token \"" << token << '"';
}

// Bytes that sit next to the digits in value or differ from one in a single
// bit: they catch a carry or borrow leaking between the bytes of a word.
const std::vector<char> near_digits = {
    '/',    ':',    ' ',    '+',    '-',    '\0',   '\x10', '\x19', '\x3F',
    '\x7F', '\x80', '\xB0', '\xB9', '\xF0', '\xF9', '\xFA', '\xFF',
};

TEST(IntegerTokenFastPath, EveryLengthOfDigitsWithAndWithoutSign) {
    std::mt19937_64 random(7);
    for (std::size_t length = 1; length <= 40; ++length) {
        for (int trial = 0; trial < 40; ++trial) {
            std::string digits;
            for (std::size_t i = 0; i < length; ++i) digits += static_cast<char>('0' + random() % 10);
            if (trial % 4 == 1) digits[0] = '0';  // leading zeros
            if (trial % 4 == 2) digits.replace(0, length / 2, length / 2, '0');
            for (const char* sign : {"", "+", "-"}) expect_same(sign + digits);
        }
    }
}

TEST(IntegerTokenFastPath, ANonDigitAtEveryPosition) {
    for (std::size_t length = 1; length <= 24; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const char odd : near_digits) {
                for (const char* filler : {"9", "1", "0"}) {
                    std::string digits(length, *filler);
                    digits[at] = odd;
                    for (const char* sign : {"", "+", "-"}) expect_same(sign + digits);
                }
            }
        }
    }
}

TEST(IntegerTokenFastPath, ValuesAtTheEdgesOfTheRange) {
    const std::vector<std::string> edges = {
        "9223372036854775807",  "9223372036854775808",  "9223372036854775806",  "9223372036854775809",
        "9223372036854775810",  "9999999999999999999",  "10000000000000000000", "18446744073709551615",
        "18446744073709551616", "999999999999999999",   "1000000000000000000",  "999999999999999",
        "1000000000000000",     "9999999999999999",     "99999999999999999",    "922337203685477580",
        "922337203685477581",   "92233720368547758070", "99999999999999999999",
    };
    for (const std::string& edge : edges) {
        for (const std::string zeros : {"", "0", "0000000", "00000000000000000000"}) {
            for (const char* sign : {"", "+", "-"}) {
                expect_same(sign + zeros + edge);
                expect_same(sign + zeros + edge + "x");
                expect_same(sign + zeros + edge + "0");
            }
        }
    }
}

TEST(IntegerTokenFastPath, TokensThatAreNotNumbers) {
    for (const std::string token : {"", "+", "-", "++1", "+-1", "-+1", "1-", "1+", "--", "0x10", "1e3", "1.5", "1_000",
                                    " 1", "1 ", "\xEF\xBC\x91", "12\xD9\xA3"}) {
        expect_same(token);
    }
}

}  // namespace
}  // namespace sum64
