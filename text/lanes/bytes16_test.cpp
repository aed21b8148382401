// The SSE2 steps of the sixteen-byte lanes against their plain versions,
// which machines without SSE2 take: on every x86-64, and on 32-bit x86
// where the machine has SSE2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "text/lanes/bytes16.hpp"
#include "text/lanes/bytes16_sse2.hpp"
#include "text/machine.hpp"

#if defined(__x86_64__) || defined(__i386__)
namespace sum64 {
namespace {

using lanes16::Bytes;
using lanes16::lane_count;

bool machine_has_sse2_lanes() {
#if defined(__i386__)
    return machine_has_sse2();
#else
    return true;
#endif
}

Bytes random_lanes(std::mt19937& random) {
    Bytes lanes;
    for (unsigned lane = 0; lane < lane_count; ++lane) lanes[lane] = static_cast<unsigned char>(random());
    return lanes;
}

// The SSE2 steps on two sets of lanes, built for SSE2 as in their form. The
// lanes go in and out as bytes: on 32-bit x86, code without SSE2 passes
// vectors another way.
struct Steps {
    std::uint32_t top_bits;
    unsigned char saturating_sub[16], min[16], ascii_white[16];
};

}  // namespace
}  // namespace sum64

#include "text/sse2/begin.hpp"

namespace sum64 {
namespace {

[[gnu::noinline]] Steps sse2_steps(const unsigned char* a_bytes, const unsigned char* b_bytes) noexcept {
    const Bytes a = lanes16::load(a_bytes);
    const Bytes b = lanes16::load(b_bytes);
    Steps steps{lanes16_sse2::top_bits(a), {}, {}, {}};
    const Bytes sub = lanes16_sse2::saturating_sub(a, b);
    const Bytes min = lanes16_sse2::min(a, b);
    const Bytes white = lanes16_sse2::ascii_white(b);
    std::memcpy(steps.saturating_sub, &sub, 16);
    std::memcpy(steps.min, &min, 16);
    std::memcpy(steps.ascii_white, &white, 16);
    return steps;
}

[[gnu::noinline]] bool sse2_digits_value(const char* end, std::size_t count, std::uint64_t& value) noexcept {
    return lanes16_sse2::digits_value(end, count, value);
}

}  // namespace
}  // namespace sum64

#include "text/sse2/end.hpp"

namespace sum64 {
namespace {

TEST(Lanes16, StepsAgreeWithThePlainOnes) {
    if (!machine_has_sse2_lanes()) GTEST_SKIP() << "this machine has no SSE2";
    std::mt19937 random(3);
    for (int round = 0; round < 20000; ++round) {
        const Bytes a = random_lanes(random);
        // Equal lanes, and bytes on both sides of the tab and the space.
        Bytes b = random_lanes(random);
        if (round % 3 == 0) b[random() % lane_count] = a[random() % lane_count];
        if (round % 5 == 0) b[random() % lane_count] = static_cast<unsigned char>(8 + random() % 26);
        unsigned char a_bytes[16], b_bytes[16], sub[16], min[16], white[16];
        std::memcpy(a_bytes, &a, 16);
        std::memcpy(b_bytes, &b, 16);
        const Bytes plain_sub = lanes16::saturating_sub(a, b);
        const Bytes plain_min = lanes16::min(a, b);
        const Bytes plain_white = lanes16::ascii_white(b);
        std::memcpy(sub, &plain_sub, 16);
        std::memcpy(min, &plain_min, 16);
        std::memcpy(white, &plain_white, 16);
        const Steps steps = sse2_steps(a_bytes, b_bytes);
        ASSERT_EQ(steps.top_bits, lanes16::top_bits_portably(a));
        ASSERT_EQ(std::memcmp(steps.saturating_sub, sub, 16), 0);
        ASSERT_EQ(std::memcmp(steps.min, min, 16), 0);
        ASSERT_EQ(std::memcmp(steps.ascii_white, white, 16), 0);
    }
}

// The sixteen-at-once conversion against the plain two-word one: every
// count, with a stray byte at every place, in or out of the digits, and
// bytes on both sides of each digit's range.
TEST(Lanes16, DigitsAgreeWithThePlainConversion) {
    if (!machine_has_sse2_lanes()) GTEST_SKIP() << "this machine has no SSE2";
    std::mt19937 random(8);
    const std::string strays = {'/', ':', ' ', '\0', '\x80', '\xB0', '\xFF', 'a', '-', '+', 'I'};
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(16, '0');
        for (char& byte : bytes) byte = static_cast<char>('0' + random() % 10);
        if (round % 2 == 0) bytes[random() % 16] = strays[random() % strays.size()];
        const std::size_t count = random() % 20;
        std::uint64_t fast = 0;
        std::uint64_t plain = 0;
        const bool fast_digits = sse2_digits_value(bytes.data() + 16, count, fast);
        const bool plain_digits = lanes16::digits_value(bytes.data() + 16, count, plain);
        ASSERT_EQ(fast_digits, plain_digits) << bytes << " count " << count;
        if (plain_digits) {
            ASSERT_EQ(fast, plain) << bytes << " count " << count;
            ASSERT_EQ(plain, count == 0 ? 0 : std::stoull(bytes.substr(16 - std::min<std::size_t>(count, 16))));
        }
    }
}

}  // namespace
}  // namespace sum64
#endif
