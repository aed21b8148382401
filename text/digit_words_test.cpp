#include "text/digit_words.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sum64::digit_words {
namespace {

// Digits 17 to 19 of a long token: every count, with every digit and a byte
// on each side of the digits' range at each of the four places.
TEST(DigitWords, ThreeDigitsAreTheLastBytesWhenAllAreDigits) {
    const std::string bytes_to_try = std::string("0123456789/: a\x80\xB0\xFF") + '\0';
    std::string word(4, ' ');
    for (const char a : bytes_to_try) {
        for (const char b : bytes_to_try) {
            for (const char c : bytes_to_try) {
                for (const char d : bytes_to_try) {
                    word = {a, b, c, d};
                    for (std::size_t count = 1; count <= 3; ++count) {
                        const std::string digits = word.substr(4 - count);
                        const bool all_digits = digits.find_first_not_of("0123456789") == std::string::npos;
                        std::uint64_t value = 0;
                        ASSERT_EQ(three_digits_value(word.data() + 4, count, value), all_digits)
                            << word << " " << count;
                        if (all_digits) {
                            ASSERT_EQ(value, std::stoull(digits)) << word << " " << count;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace sum64::digit_words
