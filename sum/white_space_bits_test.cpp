#include "sum/white_space_bits.hpp"

#include <gtest/gtest.h>

#include <random>

namespace sum64 {
namespace {

// The machine's gathering of top bits, where there is one, against the
// plain one that other machines use.
TEST(WhiteSpaceBits, TopBitsAgreeWithThePortableGathering) {
    std::mt19937 random(3);
    for (int round = 0; round < 20000; ++round) {
        ByteLanes lanes;
        for (unsigned lane = 0; lane < 16; ++lane) lanes[lane] = static_cast<unsigned char>(random());
        ASSERT_EQ(top_bits(lanes), top_bits_portably(lanes));
    }
}

}  // namespace
}  // namespace sum64
