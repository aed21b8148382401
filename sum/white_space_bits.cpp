#include "sum/white_space_bits.hpp"

#include <array>
#include <bit>

#include "sum/white_space.hpp"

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

// White space above U+007F lies in the pages 0x00, 0x16, 0x20 and 0x30 (a
// page is a code point divided by 256) and nowhere else; is_white_space says
// which of their code points it is. This table holds its answers as bits,
// taken the first time a long line holds a lead byte of those pages, so that
// the set stays in one place and the bytes of a block are judged without
// branches.
class WideWhiteSpace {
public:
    WideWhiteSpace() noexcept {
        for (std::size_t slot = 0; slot < pages.size(); ++slot) {
            for (char32_t low = 0; low < 256; ++low) {
                const std::size_t at = 256 * slot + low;
                bits_[at / 64] |= std::uint64_t{is_white_space((pages[slot] << 8) | low)} << (at % 64);
            }
        }
    }

    // The length of the white space whose lead (C2, E1, E2 or E3) is at p,
    // with at least two bytes after it; 0 for a token character.
    std::size_t length_at(const unsigned char* p) const noexcept {
        const unsigned lead = p[0];
        const bool two_bytes = lead == 0xC2;
        const char32_t point = two_bytes ? 0x80 | (p[1] & 0x3Fu)
                                         : ((lead & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        const bool formed = is_continuation(p[1]) && (two_bytes || is_continuation(p[2]));
        const std::size_t slot = slot_of_page[point >> 8];
        const std::size_t at = 256 * slot + (point & 0xFF);
        const bool white = formed && slot != no_slot && ((bits_[at / 64] >> (at % 64)) & 1) != 0;
        return white ? (two_bytes ? 2 : 3) : 0;
    }

private:
    static constexpr std::array<char32_t, 4> pages = {0x00, 0x16, 0x20, 0x30};
    static constexpr std::size_t no_slot = pages.size();
    // The leads above open code points below U+4000, pages 0x00..0x3F.
    static constexpr std::array<std::uint8_t, 0x40> slot_of_page = [] {
        std::array<std::uint8_t, 0x40> slots{};
        slots.fill(no_slot);
        for (std::size_t slot = 0; slot < pages.size(); ++slot) slots[pages[slot]] = static_cast<std::uint8_t>(slot);
        return slots;
    }();

    std::uint64_t bits_[256 * pages.size() / 64] = {};
};

// Below this many bytes left, building the table costs more than it saves.
constexpr std::ptrdiff_t table_worth_from = 4096;

const WideWhiteSpace& wide_white_space() noexcept {
    static const WideWhiteSpace table;
    return table;
}

// The bytes that may lead white space above U+007F: C2, E1, E2, E3.
std::uint64_t wide_leads(const char* block) noexcept {
    std::uint64_t leads = 0;
    for (unsigned part = 0; part < 4; ++part) {
        ByteLanes bytes;
        std::memcpy(&bytes, block + 16 * part, sizeof bytes);
        const auto lead = (bytes == 0xC2) | (((bytes & 0xFC) == 0xE0) & (bytes != 0xE0));
        leads |= std::uint64_t{top_bits(reinterpret_cast<ByteLanes>(lead))} << (16 * part);
    }
    return leads;
}

// `count` bits from bit `first` (0..63) up; those beyond bit 63 fall away,
// for the next block sees them by looking back.
std::uint64_t bits_from(unsigned first, std::size_t count) noexcept {
    const std::uint64_t run = (std::uint64_t{1} << count) - 1;
    return run << first;
}

}  // namespace

std::uint64_t white_space_bits_beyond_ascii(const char* block_chars, const char* end_chars,
                                            bool follows_block) noexcept {
    const auto block = reinterpret_cast<const unsigned char*>(block_chars);
    const auto end = reinterpret_cast<const unsigned char*>(end_chars);
    const auto left = static_cast<std::size_t>(end - block);
    AsciiBits bits;
    std::uint64_t leads;
    if (left >= bytes_per_block) {
        bits = ascii_bits(block_chars);
        leads = bits.high == 0 ? 0 : wide_leads(block_chars);
    } else {
        // The last block, padded with spaces: white space past the end.
        char padded[bytes_per_block];
        std::memset(padded, ' ', sizeof padded);
        if (left != 0) std::memcpy(padded, block, left);
        bits = ascii_bits(padded);
        leads = bits.high == 0 ? 0 : wide_leads(padded);
    }
    std::uint64_t white = bits.white;
    if (end - block > table_worth_from) {
        if (leads != 0) {
            const WideWhiteSpace& wide = wide_white_space();
            for (; leads != 0; leads &= leads - 1) {
                const auto at = static_cast<unsigned>(std::countr_zero(leads));
                white |= bits_from(at, wide.length_at(block + at));
            }
        }
    } else {
        for (; leads != 0; leads &= leads - 1) {
            const auto at = static_cast<unsigned>(std::countr_zero(leads));
            white |= bits_from(at, white_space_length(block + at, end));
        }
    }
    // A white-space code point begun in the block before may end in this one.
    if (follows_block && is_continuation(block[0])) {
        if (white_space_length(block - 2, end) == 3) white |= 1;
        if (const std::size_t length = white_space_length(block - 1, end); length > 1) {
            white |= (std::uint64_t{1} << (length - 1)) - 1;
        }
    }
    return white;
}

}  // namespace sum64
