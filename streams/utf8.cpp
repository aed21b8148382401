#include "streams/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace sum64 {
namespace {

bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

bool in_range(unsigned char byte, unsigned char low, unsigned char high) noexcept {
    return byte >= low && byte <= high;
}

}  // namespace

bool is_well_formed_utf8(std::string_view bytes) noexcept {
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto end = p + bytes.size();
    while (p != end) {
        // Most input is ASCII: step over it a word at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080u) != 0) break;
            p += 8;
        }
        if (p == end) break;
        const unsigned char lead = *p;
        const auto left = end - p;
        if (lead < 0x80) {
            ++p;
        } else if (lead < 0xC2) {
            return false;  // a continuation byte, or an overlong two-byte form
        } else if (lead < 0xE0) {
            if (left < 2 || !is_continuation(p[1])) return false;
            p += 2;
        } else if (lead < 0xF0) {
            // E0 needs A0.. (no overlong forms); ED stops at 9F (no surrogates).
            const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
            if (left < 3 || !in_range(p[1], low, high) || !is_continuation(p[2])) return false;
            p += 3;
        } else if (lead < 0xF5) {
            // F0 needs 90.. (no overlong forms); F4 stops at 8F (U+10FFFF).
            const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
            if (left < 4 || !in_range(p[1], low, high) || !is_continuation(p[2]) ||
                !is_continuation(p[3])) {
                return false;
            }
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace sum64
