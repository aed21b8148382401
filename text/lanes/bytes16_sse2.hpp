// Layer text/.
// The lane vocabulary of sixteen bytes with the SSE2 steps: the plain parts
// of text/lanes/bytes16.hpp, and the steps that SSE2 takes in one
// instruction. The form for every x86-64 takes it, and on 32-bit x86 the
// SSE2 form, where the machine has it. Every function here is built for
// SSE2, inside a region of its own that it opens after its includes, so
// that nothing it includes is built for the target by mistake.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "text/digit_words.hpp"
#include "text/lanes/bytes16.hpp"

#include "text/sse2/begin.hpp"

namespace sum64::lanes16_sse2 {

using lanes16::all;
using lanes16::any;
using lanes16::Bytes;
using lanes16::lane_count;
using lanes16::load;
using lanes16::PlainBlockSteps;
using lanes16::SignedBytes;
using lanes16::top_bits_portably;
using lanes16::where;

inline std::uint32_t top_bits(Bytes lanes) noexcept {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(lanes)));
}

// Whether any lane has its top bit set, from the top bits at once.
inline bool any_top_bit(Bytes lanes) noexcept { return top_bits(lanes) != 0; }

// a - b in each lane, or 0 where b is larger. The compiler's own version of
// this takes three instructions where the machine has one.
inline Bytes saturating_sub(Bytes a, Bytes b) noexcept {
    return reinterpret_cast<Bytes>(_mm_subs_epu8(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
}

// The smaller of a and b in each lane; the compiler does not always find
// the one instruction for its own version of it.
inline Bytes min(Bytes a, Bytes b) noexcept {
    return reinterpret_cast<Bytes>(_mm_min_epu8(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
}

// As in text/lanes/bytes16.hpp, over this min: a template shared by both
// would be built without SSE2 on 32-bit x86.
inline Bytes ascii_white(Bytes bytes) noexcept {
    const Bytes from_tab = bytes - '\t';
    return reinterpret_cast<Bytes>((bytes == ' ') | (from_tab == min(from_tab, Bytes{} + 4)));
}

// How many digits digits_value takes at once.
inline constexpr std::size_t digits_at_once = 16;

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
    __m128i zero_words;       // "0" in every 16-bit word
    __m128i nine_words;       // 9 in every 16-bit word
};
inline DigitLanes digit_lanes = {
    {0x3030303030303030, 0x3030303030303030}, {0x7676767676767676, 0x7676767676767676},
    {0x00FF00FF00FF00FF, 0x00FF00FF00FF00FF}, {0x0001006400010064, 0x0001006400010064},
    {0x0001271000012710, 0x0001271000012710}, {100000000, 100000000},
    {0x0030003000300030, 0x0030003000300030}, {0x0009000900090009, 0x0009000900090009},
};

// The low 64 bits of the lanes, in a register where the machine has 64-bit
// ones.
inline std::uint64_t low_word(__m128i lanes) noexcept {
#if defined(__x86_64__)
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(lanes));
#else
    std::uint64_t word;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&word), lanes);
    return word;
#endif
}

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
    value = low_word(both);
    return not_digits == 0;
}

// As in text/lanes/bytes16.hpp: eight tokens a lane, each digit in its
// 16-bit word less "0", then widened to 64 bits; a digit is 0..9 as an
// unsigned word, so one above 9 leaves a word when 9 is taken from it.
template <unsigned phase>
inline bool one_digit_values(const char* block, std::int64_t* into) noexcept {
    const DigitLanes& lanes = digit_lanes;
    const __m128i zero = _mm_setzero_si128();
    __m128i above_nine = zero;
#pragma GCC unroll 4
    for (unsigned part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const __m128i digits = phase == 0 ? _mm_and_si128(bytes, lanes.low_bytes) : _mm_srli_epi16(bytes, 8);
        const __m128i values = _mm_sub_epi16(digits, lanes.zero_words);
        above_nine = _mm_or_si128(above_nine, _mm_subs_epu16(values, lanes.nine_words));
        const __m128i low = _mm_unpacklo_epi16(values, zero);
        const __m128i high = _mm_unpackhi_epi16(values, zero);
        __m128i* const out = reinterpret_cast<__m128i*>(into + 8 * part);
        _mm_storeu_si128(out, _mm_unpacklo_epi32(low, zero));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(low, zero));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi32(high, zero));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi32(high, zero));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(above_nine, zero)) == 0xFFFF;
}

}  // namespace sum64::lanes16_sse2

#include "text/sse2/end.hpp"
#endif
