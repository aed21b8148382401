#include "text/digit_words.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "text/machine.hpp"

namespace sum64::digit_words {
namespace {

// The machine's sixteen-at-once conversion, where there is one, against the
// plain two-word one: every count, with a stray byte at every place, in or
// out of the digits, and bytes on both sides of each digit's range.
TEST(DigitWords, TrailingDigitsAgreeWithThePortableConversion) {
    std::mt19937 random(8);
    const std::string strays = {'/', ':', ' ', '\0', '\x80', '\xB0', '\xFF', 'a', '-', '+', 'I'};
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(16, '0');
        for (char& byte : bytes) byte = static_cast<char>('0' + random() % 10);
        if (round % 2 == 0) bytes[random() % 16] = strays[random() % strays.size()];
        const std::size_t count = random() % 20;
        std::uint64_t fast = 0;
        std::uint64_t plain = 0;
        const bool fast_digits = trailing_digits_value(bytes.data() + 16, count, fast);
        const bool plain_digits = trailing_digits_value_portably(bytes.data() + 16, count, plain);
        ASSERT_EQ(fast_digits, plain_digits) << bytes << " count " << count;
        if (plain_digits) {
            ASSERT_EQ(fast, plain) << bytes << " count " << count;
            ASSERT_EQ(plain, count == 0 ? 0 : std::stoull(bytes.substr(16 - std::min<std::size_t>(count, 16))));
        }
    }
}

#if defined(__x86_64__)
// All nineteen at once, for AVX2, against the plain reading of the same
// bytes: every count, with a stray byte at every place of the 32, in or out
// of the digits.
TEST(DigitWords, NineteenDigitsAtOnceAreTheLastBytesWhenAllAreDigits) {
    if (!machine_has_avx2()) GTEST_SKIP() << "no AVX2 here, or the build takes the forms for every machine";
    std::mt19937 random(9);
    const std::string strays = {'/', ':', ' ', '\0', '\x80', '\xB0', '\xFF', 'a', '-', '+', 'I'};
    for (int round = 0; round < 40000; ++round) {
        std::string bytes(32, '0');
        for (char& byte : bytes) byte = static_cast<char>('0' + random() % 10);
        if (round % 2 == 0) bytes[random() % 32] = strays[random() % strays.size()];
        const std::size_t count = random() % 20;
        const std::string digits = bytes.substr(32 - count);
        const bool all_digits = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        std::uint64_t value = 0;
        ASSERT_EQ(digits_value_avx2(bytes.data() + 32, count, value), all_digits) << bytes << " count " << count;
        if (all_digits) {
            ASSERT_EQ(value, count == 0 ? 0 : std::stoull(digits)) << bytes << " count " << count;
        }
    }
}
#endif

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
                        ASSERT_EQ(three_digits_value(word.data() + 4, count, value), all_digits) << word << " " << count;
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
