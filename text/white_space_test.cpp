#include "text/white_space.hpp"

#include <gtest/gtest.h>

#include <set>

namespace sum64 {
namespace {

const std::set<char32_t> white_space_set = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

TEST(WhiteSpace, IsExactlyTheTwentyFiveCodePoints) {
    ASSERT_EQ(white_space_set.size(), 25u);
    for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
        ASSERT_EQ(is_white_space(code_point), white_space_set.contains(code_point))
            << std::hex << "U+" << static_cast<unsigned>(code_point);
    }
}

TEST(WhiteSpace, NearMissesAreTokenCharacters) {
    // Format characters and separators that look like space, and the entries
    // of the shared page table read from the wrong page.
    for (const char32_t code_point : {0x180Eu, 0x200Bu, 0x2060u, 0xFEFFu, 0x001Cu, 0x001Du, 0x001Eu, 0x001Fu, 0x2085u,
                                      0x20A0u, 0x0028u, 0x0128u, 0x1620u, 0x3020u, 0x1600u, 0x110000u}) {
        EXPECT_FALSE(is_white_space(code_point)) << std::hex << static_cast<unsigned>(code_point);
    }
}

}  // namespace
}  // namespace sum64
