// Layer text/.
// Which bytes of the line belong to white-space code points, 64 bytes at a
// time: the plain pieces that every form of the block kernel
// (text/generic/white_space_bits.hpp) shares.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace sum64 {

inline constexpr std::size_t bytes_per_block = 64;

// The index of the lowest bit set; `bits` is never 0, so no case is made
// for it. A machine of 32-bit words counts a 64-bit word by a call to the
// compiler's library, for every token: there the two halves are counted in
// line, the high one in every case, so that no branch guesses which.
inline std::size_t lowest_bit(std::uint64_t bits) noexcept {
    if constexpr (sizeof(std::size_t) < sizeof(std::uint64_t)) {
        const auto low = static_cast<std::uint32_t>(bits);
        const auto high = static_cast<std::uint32_t>(bits >> 32);
        const int count = std::countr_zero(low) + (low == 0 ? std::countr_zero(high) : 0);
        return static_cast<std::size_t>(count);
    }
    return static_cast<unsigned>(__builtin_ctzll(bits));
}

// The block's every byte is tried as the first of each wide white space at once,
// which needs the two bytes after the block as well.
inline constexpr std::ptrdiff_t wide_sequences_read = bytes_per_block + 2;

// Bit i: byte i of the block is the first of a white space above U+007F
// of two bytes (U+0085, U+00A0) or of three.
struct WideWhiteStarts {
    std::uint64_t two_bytes;
    std::uint64_t three_bytes;
};

// The whole block's bits, from its ASCII white space, the bits carried into
// it and the first bytes of its wide white space; `carried` is left holding the
// bytes of sequences begun in its last two bytes that lie past it.
inline std::uint64_t white_of_starts(std::uint64_t ascii_white, WideWhiteStarts starts,
                                     std::uint64_t& carried) noexcept {
    const std::uint64_t white = ascii_white | carried | starts.two_bytes | (starts.two_bytes << 1) |
                                starts.three_bytes | (starts.three_bytes << 1) | (starts.three_bytes << 2);
    carried = (starts.two_bytes >> 63) | (starts.three_bytes >> 63) | (starts.three_bytes >> 62);
    return white;
}

// The number of bytes of the white-space code point at p, or 0 when the
// code point there is a token character: for the last block of a line.
// Bytes that make no sequence (the line is checked before it is
// split, so only a direct caller can pass them) count as token characters.
std::size_t white_space_length(const unsigned char* p, const unsigned char* end) noexcept;

}  // namespace sum64
