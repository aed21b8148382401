// The thirty-two-byte steps, built for AVX2 as in their form, run only
// where the machine has it.
#if defined(__x86_64__)
#include <gtest/gtest.h>

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "text/digit_words.hpp"
#include "text/lanes/bytes32.hpp"
#include "text/machine.hpp"

#include "text/avx2/begin.hpp"

namespace sum64::lanes32 {
namespace {

[[gnu::noinline]] bool avx2_digits_value(const char* end, std::size_t count, std::uint64_t& value) noexcept {
    return digits_value(end, count, value);
}

}  // namespace
}  // namespace sum64::lanes32

#include "text/avx2/end.hpp"

namespace sum64::lanes32 {
namespace {

// All nineteen at once, for AVX2, against the plain reading of the same
// bytes: every count, with a stray byte at every place of the 32, in or out
// of the digits.
TEST(Lanes32, NineteenDigitsAtOnceAreTheLastBytesWhenAllAreDigits) {
    if (!machine_has_avx2()) GTEST_SKIP() << "this machine has no AVX2";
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
        ASSERT_EQ(avx2_digits_value(bytes.data() + 32, count, value), all_digits) << bytes << " count " << count;
        if (all_digits) {
            ASSERT_EQ(value, count == 0 ? 0 : std::stoull(digits)) << bytes << " count " << count;
        }
    }
}

}  // namespace
}  // namespace sum64::lanes32
#endif
