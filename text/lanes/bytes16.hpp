// Layer text/.
// The lane vocabulary of the form for every machine: sixteen bytes side by
// side, which every x86-64 has; elsewhere the compiler maps the operations
// to the machine's vector instructions, or to plain ones where it has none.
// The generic kernels are written against these names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/digit_words.hpp"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace sum64::lanes16 {

using Bytes = unsigned char __attribute__((vector_size(16)));
using SignedBytes = signed char __attribute__((vector_size(16)));
inline constexpr std::size_t lane_count = 16;

inline Bytes load(const void* bytes) noexcept {
    Bytes lanes;
    std::memcpy(&lanes, bytes, sizeof lanes);
    return lanes;
}

// Bit i of the result is the top bit of lane i, on any machine.
inline std::uint32_t top_bits_portably(Bytes lanes) noexcept {
    std::uint32_t bits = 0;
    for (unsigned lane = 0; lane < lane_count; ++lane) bits |= static_cast<std::uint32_t>(lanes[lane] >> 7) << lane;
    return bits;
}

inline bool any(Bytes lanes) noexcept {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

#if defined(__x86_64__)
inline std::uint32_t top_bits(Bytes lanes) noexcept {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(lanes)));
}

// a - b in each lane, or 0 where b is larger. The compiler's own form of
// this takes three instructions where the machine has one.
inline Bytes saturating_sub(Bytes a, Bytes b) noexcept {
    return reinterpret_cast<Bytes>(_mm_subs_epu8(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
}

// The smaller of a and b in each lane; the compiler does not always find
// the one instruction for its own form of it.
inline Bytes min(Bytes a, Bytes b) noexcept {
    return reinterpret_cast<Bytes>(_mm_min_epu8(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
}
#else
inline std::uint32_t top_bits(Bytes lanes) noexcept { return top_bits_portably(lanes); }

inline Bytes saturating_sub(Bytes a, Bytes b) noexcept { return a - (a < b ? a : b); }

inline Bytes min(Bytes a, Bytes b) noexcept { return a < b ? a : b; }
#endif

// All ones in the lanes of ASCII white space: tab to carriage return, and
// space. The tab moved to 0 and compared unsigned, as "the least of it and
// 4 is itself": 0x09..0x0D in one test.
inline Bytes ascii_white(Bytes bytes) noexcept {
    const Bytes from_tab = bytes - '\t';
    return reinterpret_cast<Bytes>((bytes == ' ') | (from_tab == min(from_tab, Bytes{} + 4)));
}

// How many digits digits_value takes at once.
inline constexpr std::size_t digits_at_once = 16;

#if defined(__x86_64__)
// The lanes that the step below takes as operands. Not const, so that the
// compiler reads each from memory where it is used rather than building it
// in a register: the walk for every machine runs 2.5% fewer instructions.
struct DigitLanes {
    __m128i zero_digits;  // "0" in every byte
    __m128i above_nine;   // 0x76 in every byte
    __m128i low_bytes;    // 0x00FF in every 16-bit word
    __m128i hundred_one;  // 100, 1 in every pair of words
    __m128i ten_thousand_one;
    __m128i hundred_million;  // 10^8 in every 64-bit lane
};
inline DigitLanes digit_lanes = {
    {0x3030303030303030, 0x3030303030303030}, {0x7676767676767676, 0x7676767676767676},
    {0x00FF00FF00FF00FF, 0x00FF00FF00FF00FF}, {0x0001006400010064, 0x0001006400010064},
    {0x0001271000012710, 0x0001271000012710}, {100000000, 100000000},
};

// The value of the last `count` bytes, at most sixteen, of the sixteen that
// end at `end` as digits, or false when one of them is not a digit; a
// larger `count` takes all sixteen. Pairs, quads and octets of digits each
// in one step for all of them.
inline bool digits_value(const char* end, std::size_t count, std::uint64_t& value) noexcept {
    const DigitLanes& lanes = digit_lanes;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    const __m128i mask =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(digit_words::last_bytes_window<16>.data() + count));
    // "0".."9" become 0..9 and every other byte something above 9, with no
    // carry between bytes; the bytes outside the mask become 0. Adding 0x76
    // sets the top bit of every byte above 9.
    const __m128i values = _mm_and_si128(_mm_xor_si128(bytes, lanes.zero_digits), mask);
    const int not_digits = _mm_movemask_epi8(_mm_adds_epu8(values, lanes.above_nine));
    // Ten times the first byte of each pair plus the second, in the low
    // byte of its word; the ten times the second falls into the high byte.
    const __m128i pairs = _mm_and_si128(
        _mm_add_epi16(_mm_mullo_epi16(values, _mm_set1_epi16(10)), _mm_srli_epi16(values, 8)), lanes.low_bytes);
    const __m128i quads = _mm_madd_epi16(pairs, lanes.hundred_one);
    const __m128i octets = _mm_madd_epi16(_mm_packs_epi32(quads, quads), lanes.ten_thousand_one);
    // The first octet times 10^8 plus the second, in the vector too.
    const __m128i both = _mm_add_epi64(_mm_mul_epu32(octets, lanes.hundred_million), _mm_srli_epi64(octets, 32));
    value = static_cast<std::uint64_t>(_mm_cvtsi128_si64(both));
    return not_digits == 0;
}
#else
inline bool digits_value(const char* end, std::size_t count, std::uint64_t& value) noexcept {
    return digit_words::trailing_digits_value_portably(end, count, value);
}
#endif

}  // namespace sum64::lanes16
