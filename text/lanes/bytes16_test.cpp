#include "text/lanes/bytes16.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace sum64::lanes16 {
namespace {

// The machine's gathering of top bits, where there is one, against the
// plain one that other machines use.
TEST(Lanes16, TopBitsAgreeWithThePortableGathering) {
    std::mt19937 random(3);
    for (int round = 0; round < 20000; ++round) {
        Bytes lanes;
        for (unsigned lane = 0; lane < lane_count; ++lane) lanes[lane] = static_cast<unsigned char>(random());
        ASSERT_EQ(top_bits(lanes), top_bits_portably(lanes));
    }
}

// The machine's sixteen-at-once conversion, where there is one, against the
// plain two-word one: every count, with a stray byte at every place, in or
// out of the digits, and bytes on both sides of each digit's range.
TEST(Lanes16, DigitsAgreeWithThePortableConversion) {
    std::mt19937 random(8);
    const std::string strays = {'/', ':', ' ', '\0', '\x80', '\xB0', '\xFF', 'a', '-', '+', 'I'};
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(16, '0');
        for (char& byte : bytes) byte = static_cast<char>('0' + random() % 10);
        if (round % 2 == 0) bytes[random() % 16] = strays[random() % strays.size()];
        const std::size_t count = random() % 20;
        std::uint64_t fast = 0;
        std::uint64_t plain = 0;
        const bool fast_digits = digits_value(bytes.data() + 16, count, fast);
        const bool plain_digits = digit_words::trailing_digits_value_portably(bytes.data() + 16, count, plain);
        ASSERT_EQ(fast_digits, plain_digits) << bytes << " count " << count;
        if (plain_digits) {
            ASSERT_EQ(fast, plain) << bytes << " count " << count;
            ASSERT_EQ(plain, count == 0 ? 0 : std::stoull(bytes.substr(16 - std::min<std::size_t>(count, 16))));
        }
    }
}

}  // namespace
}  // namespace sum64::lanes16
