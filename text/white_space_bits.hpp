// Which bytes of the line belong to white-space code points, 64 bytes at a
// time: the splitter and the converter both walk the line by these blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/white_space_lanes.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sum64 {

inline constexpr std::size_t bytes_per_block = 64;

// Sixteen bytes side by side; the compiler maps the operations on them to
// the machine's vector instructions, or to plain ones where it has none.
using ByteLanes = unsigned char __attribute__((vector_size(16)));

// Bit i of the result is the top bit of lane i, on any machine.
inline std::uint32_t top_bits_portably(ByteLanes lanes) noexcept {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    std::uint32_t bits = 0;
    for (unsigned half = 0; half < 2; ++half) {
        for (unsigned lane = 0; lane < 8; ++lane) {
            bits |= static_cast<std::uint32_t>((lanes[8 * half + lane] >> 7) & 1) << (8 * half + lane);
        }
    }
    return bits;
}

#if defined(__SSE2__)
inline std::uint32_t top_bits(ByteLanes lanes) noexcept {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(lanes)));
}
#else
inline std::uint32_t top_bits(ByteLanes lanes) noexcept { return top_bits_portably(lanes); }
#endif

inline ByteLanes load_lanes(const char* bytes) noexcept {
    ByteLanes lanes;
    std::memcpy(&lanes, bytes, sizeof lanes);
    return lanes;
}

struct AsciiBits {
    std::uint64_t white;  // the ASCII white space: tab to carriage return, space
    bool beyond_ascii;    // some byte belongs to a code point above U+007F
};

// Each part is loaded once and kept in registers: a copy of the block in
// memory would cost a store and a load per part.
inline AsciiBits ascii_bits(const char* block) noexcept {
    std::uint64_t white = 0;
    ByteLanes all_parts{};
#pragma GCC unroll 4
    for (unsigned part = 0; part < 4; ++part) {
        const ByteLanes bytes = load_lanes(block + 16 * part);
        all_parts |= bytes;
        ByteLanes lanes;
        mark_ascii_white(bytes, AsciiWhiteBytes<ByteLanes>{}, lanes);
        white |= std::uint64_t{top_bits(lanes)} << (16 * part);
    }
    return {white, top_bits(all_parts) != 0};
}

// The index of the lowest bit set; `bits` is never 0, so no case is made
// for it.
inline std::size_t lowest_bit(std::uint64_t bits) noexcept { return static_cast<unsigned>(__builtin_ctzll(bits)); }

// The block's every byte is tried as the first of each wide form at once,
// which needs the two bytes after the block as well.
inline constexpr std::ptrdiff_t wide_forms_read = bytes_per_block + 2;

struct WideFormStarts {
    std::uint64_t two_bytes;
    std::uint64_t three_bytes;
};

// The whole block's bits, from its ASCII white space, the bits carried into
// it and the first bytes of its wide forms; `carried` is left holding the
// bytes of forms begun in its last two bytes that lie past it.
inline std::uint64_t white_of_forms(std::uint64_t ascii_white, WideFormStarts starts, std::uint64_t& carried) noexcept {
    const std::uint64_t white = ascii_white | carried | starts.two_bytes | (starts.two_bytes << 1) |
                                starts.three_bytes | (starts.three_bytes << 1) | (starts.three_bytes << 2);
    carried = (starts.two_bytes >> 63) | (starts.three_bytes >> 63) | (starts.three_bytes >> 62);
    return white;
}

// Blocks with a byte above 0x7F, whose ASCII white space is known, and the
// last, shorter block.
std::uint64_t white_space_bits_beyond_ascii(const char* block, const char* end, std::uint64_t ascii_white,
                                            std::uint64_t& carried) noexcept;
std::uint64_t white_space_bits_at_end(const char* block, const char* end, std::uint64_t& carried) noexcept;

// Bit i stands for byte block[i]; bytes at or past `end` count as white
// space. The blocks of a line are taken in order: `carried` holds the bits
// of this block that belong to a code point begun in the block before, 0
// for the first, and is left holding those of the next. A block of ASCII
// bytes has none, and leaves none.
inline std::uint64_t white_space_bits(const char* block, const char* end, std::uint64_t& carried) noexcept {
    if (end - block >= static_cast<std::ptrdiff_t>(bytes_per_block)) {
        const AsciiBits bits = ascii_bits(block);
        if (!bits.beyond_ascii) return bits.white;
        return white_space_bits_beyond_ascii(block, end, bits.white, carried);
    }
    return white_space_bits_at_end(block, end, carried);
}

}  // namespace sum64
