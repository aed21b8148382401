#include "sum/tokens.hpp"

#include <cstdint>
#include <cstring>

#include "sum/white_space.hpp"

namespace sum64 {
namespace {

// The number of bytes of the white-space code point at p, or 0 when the code
// point there is a token character. Bytes that do not form a sequence (the
// line is checked before it is split, so only a direct caller can pass them)
// count as token characters.
std::size_t white_space_length(const unsigned char* p, const unsigned char* end) noexcept {
    const unsigned char lead = *p;
    if (lead < 0x80) return lead == 0x20 || (lead >= 0x09 && lead <= 0x0D) ? 1 : 0;
    const auto left = end - p;
    // Every white space above U+007F is U+0085, U+00A0 (two bytes) or in
    // pages 0x16, 0x20 and 0x30 (three bytes, leads E1, E2, E3).
    if (lead == 0xC2 && left >= 2) {
        return is_white_space(static_cast<char32_t>(p[1] & 0x3F) | 0x80) ? 2 : 0;
    }
    if (lead >= 0xE1 && lead <= 0xE3 && left >= 3) {
        const char32_t code_point = (static_cast<char32_t>(lead & 0x0F) << 12) |
                                    (static_cast<char32_t>(p[1] & 0x3F) << 6) |
                                    static_cast<char32_t>(p[2] & 0x3F);
        return is_white_space(code_point) ? 3 : 0;
    }
    return 0;
}

// True when all eight bytes are ASCII token characters (0x21..0x7F).
bool all_ascii_token_bytes(std::uint64_t word) noexcept {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    return (((word - 0x21 * ones) | word) & (0x80 * ones)) == 0;
}

}  // namespace

void TokenIterator::advance() noexcept {
    auto p = reinterpret_cast<const unsigned char*>(rest_.data());
    const auto end = p + rest_.size();

    while (p != end) {
        const std::size_t length = white_space_length(p, end);
        if (length == 0) break;
        p += length;
    }
    const auto start = p;
    while (p != end) {
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (!all_ascii_token_bytes(word)) break;
            p += 8;
        }
        if (p == end || white_space_length(p, end) != 0) break;
        ++p;
    }
    token_ = std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start));
    rest_ = std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
}

}  // namespace sum64
