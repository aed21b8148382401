#include "sum/digit_words.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "streams/machine.hpp"

namespace sum64::digit_words {
namespace {

using TrailingDigits = bool (*)(const char* end, std::size_t count, std::uint64_t& value) noexcept;

// The machine's sixteen-at-once conversions, where there are any: the one
// for every machine and, where the machine has it, the one for AVX2.
std::vector<TrailingDigits> fast_forms() {
    std::vector<TrailingDigits> forms = {trailing_digits_value};
#if defined(__x86_64__)
    if (machine_has_avx2()) forms.push_back(trailing_digits_value_avx2);
#endif
    return forms;
}

// Each against the plain two-word conversion: every count, with a stray
// byte at every place, in or out of the digits, and bytes on both sides of
// each digit's range.
TEST(DigitWords, TrailingDigitsAgreeWithThePortableConversion) {
    const std::vector<TrailingDigits> forms = fast_forms();
    std::mt19937 random(8);
    const std::string strays = {'/', ':', ' ', '\0', '\x80', '\xB0', '\xFF', 'a', '-', '+', 'I'};
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(16, '0');
        for (char& byte : bytes) byte = static_cast<char>('0' + random() % 10);
        if (round % 2 == 0) bytes[random() % 16] = strays[random() % strays.size()];
        const std::size_t count = random() % 20;
        std::uint64_t plain = 0;
        const bool plain_digits = trailing_digits_value_portably(bytes.data() + 16, count, plain);
        if (plain_digits) {
            ASSERT_EQ(plain, count == 0 ? 0 : std::stoull(bytes.substr(16 - std::min<std::size_t>(count, 16))));
        }
        for (std::size_t form = 0; form < forms.size(); ++form) {
            std::uint64_t fast = 0;
            const bool fast_digits = forms[form](bytes.data() + 16, count, fast);
            ASSERT_EQ(fast_digits, plain_digits) << "form " << form << ": " << bytes << " count " << count;
            if (plain_digits) {
                ASSERT_EQ(fast, plain) << "form " << form << ": " << bytes << " count " << count;
            }
        }
    }
}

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
