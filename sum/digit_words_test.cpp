#include "sum/digit_words.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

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
        const std::size_t count = random() % 17;
        std::uint64_t fast = 0;
        std::uint64_t plain = 0;
        const bool fast_digits = trailing_digits_value(bytes.data() + 16, count, fast);
        const bool plain_digits = trailing_digits_value_portably(bytes.data() + 16, count, plain);
        ASSERT_EQ(fast_digits, plain_digits) << bytes << " count " << count;
        if (plain_digits) {
            ASSERT_EQ(fast, plain) << bytes << " count " << count;
            ASSERT_EQ(plain, count == 0 ? 0 : std::stoull(bytes.substr(16 - count)));
        }
    }
}

}  // namespace
}  // namespace sum64::digit_words
