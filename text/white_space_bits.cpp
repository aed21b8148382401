// Layer text/.
#include "text/white_space_bits.hpp"

#include "text/white_space.hpp"

namespace sum64 {
namespace {

bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

}  // namespace

std::size_t white_space_length(const unsigned char* p, const unsigned char* end) noexcept {
    const unsigned char lead = *p;
    if (lead < 0x80) return is_white_space(lead) ? 1 : 0;
    const auto left = end - p;
    // Every white space above U+007F is U+0085, U+00A0 (two bytes) or in
    // pages 0x16, 0x20 and 0x30 (three bytes, leads E1, E2, E3).
    if (lead == 0xC2 && left >= 2 && is_continuation(p[1])) {
        return is_white_space(static_cast<char32_t>(p[1])) ? 2 : 0;
    }
    if (lead >= 0xE1 && lead <= 0xE3 && left >= 3 && is_continuation(p[1]) && is_continuation(p[2])) {
        const char32_t code_point = (static_cast<char32_t>(lead & 0x0F) << 12) |
                                    (static_cast<char32_t>(p[1] & 0x3F) << 6) | static_cast<char32_t>(p[2] & 0x3F);
        return is_white_space(code_point) ? 3 : 0;
    }
    return 0;
}

}  // namespace sum64
