// Layer text/.
#include "text/white_space.hpp"

#include <array>
#include <cstdint>

namespace sum64 {
namespace {

constexpr std::uint8_t page_00 = 1;  // bit 0: U+00xx
constexpr std::uint8_t page_20 = 2;  // bit 1: U+20xx

// Pages 0x00 and 0x20 share one table indexed by the low byte.
constexpr std::array<std::uint8_t, 256> shared_page_flags = [] {
    std::array<std::uint8_t, 256> flags{};
    for (unsigned low = 0x09; low <= 0x0D; ++low) flags[low] |= page_00;
    flags[0x20] |= page_00;
    flags[0x85] |= page_00;
    flags[0xA0] |= page_00;
    for (unsigned low = 0x00; low <= 0x0A; ++low) flags[low] |= page_20;
    flags[0x28] |= page_20;
    flags[0x29] |= page_20;
    flags[0x2F] |= page_20;
    flags[0x5F] |= page_20;
    return flags;
}();

}  // namespace

bool is_white_space(char32_t code_point) noexcept {
    if (code_point <= 0x7F) {
        return code_point == 0x20 || (code_point >= 0x09 && code_point <= 0x0D);
    }
    switch (code_point >> 8) {
    case 0x00: return (shared_page_flags[code_point & 0xFF] & page_00) != 0;
    case 0x20: return (shared_page_flags[code_point & 0xFF] & page_20) != 0;
    case 0x16: return code_point == 0x1680;
    case 0x30: return code_point == 0x3000;
    default: return false;
    }
}

}  // namespace sum64
