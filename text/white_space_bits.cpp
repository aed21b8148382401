#include "text/white_space_bits.hpp"

#include "text/white_space.hpp"

namespace sum64 {
namespace {

bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The number of bytes of the white-space code point at p, or 0 when the code
// point there is a token character. Bytes that do not form a sequence (the
// line is checked before it is split, so only a direct caller can pass them)
// count as token characters.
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
                                    (static_cast<char32_t>(p[1] & 0x3F) << 6) |
                                    static_cast<char32_t>(p[2] & 0x3F);
        return is_white_space(code_point) ? 3 : 0;
    }
    return 0;
}

WideFormStarts wide_form_starts(const char* block) noexcept {
    WideFormStarts starts{0, 0};
#pragma GCC unroll 4
    for (unsigned part = 0; part < 4; ++part) {
        ByteLanes two_bytes, three_bytes;
        mark_wide_forms(load_lanes(block + 16 * part), load_lanes(block + 16 * part + 1), load_lanes(block + 16 * part + 2),
                        WideFormBytes<ByteLanes>{}, two_bytes, three_bytes);
        starts.three_bytes |= std::uint64_t{top_bits(three_bytes)} << (16 * part);
        starts.two_bytes |= std::uint64_t{top_bits(two_bytes)} << (16 * part);
    }
    return starts;
}

// The bytes that may lead white space above U+007F: C2, E1, E2, E3.
std::uint64_t wide_leads(const char* block) noexcept {
    std::uint64_t leads = 0;
    for (unsigned part = 0; part < 4; ++part) {
        const ByteLanes bytes = load_lanes(block + 16 * part);
        const auto lead = (bytes == 0xC2) | (((bytes & 0xFC) == 0xE0) & (bytes != 0xE0));
        leads |= std::uint64_t{top_bits(reinterpret_cast<ByteLanes>(lead))} << (16 * part);
    }
    return leads;
}

}  // namespace

std::uint64_t white_space_bits_beyond_ascii(const char* block, const char* end, std::uint64_t ascii_white,
                                            std::uint64_t& carried) noexcept {
    if (end - block < wide_forms_read) return white_space_bits_at_end(block, end, carried);
    return white_of_forms(ascii_white, wide_form_starts(block), carried);
}

std::uint64_t white_space_bits_at_end(const char* block_chars, const char* end_chars, std::uint64_t& carried) noexcept {
    const auto block = reinterpret_cast<const unsigned char*>(block_chars);
    const auto end = reinterpret_cast<const unsigned char*>(end_chars);
    const auto left = static_cast<std::size_t>(end - block);
    // Padded with spaces: white space past the end.
    char padded[bytes_per_block];
    std::memset(padded, ' ', sizeof padded);
    if (left != 0) std::memcpy(padded, block, left < bytes_per_block ? left : bytes_per_block);
    std::uint64_t white = ascii_bits(padded).white | carried;
    carried = 0;
    for (std::uint64_t leads = wide_leads(padded); leads != 0; leads &= leads - 1) {
        const std::size_t at = lowest_bit(leads);
        const std::size_t length = white_space_length(block + at, end);
        // Bits past the block go to the next one.
        const std::uint64_t run = (std::uint64_t{1} << length) - 1;
        white |= run << at;
        if (at + length > bytes_per_block) carried |= run >> (bytes_per_block - at);
    }
    return white;
}

}  // namespace sum64
