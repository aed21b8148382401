// Layer text/.
// The lane vocabulary of the AVX2 form: thirty-two bytes side by side, the
// same names as text/lanes/bytes16.hpp. Every function here is built for
// that target, inside a region of its own that it opens after its includes,
// so that nothing it includes is built for the target by mistake.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/digit_words.hpp"

#include "text/avx2/begin.hpp"

namespace sum64::lanes32 {

using Bytes = unsigned char __attribute__((vector_size(32)));
using SignedBytes = signed char __attribute__((vector_size(32)));
inline constexpr std::size_t lane_count = 32;

inline Bytes load(const void* bytes) noexcept {
    Bytes lanes;
    std::memcpy(&lanes, bytes, sizeof lanes);
    return lanes;
}

inline std::uint32_t top_bits(Bytes lanes) noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(lanes)));
}

inline bool any(Bytes lanes) noexcept {
    const auto bits = reinterpret_cast<__m256i>(lanes);
    return !_mm256_testz_si256(bits, bits);
}

// Whether any lane has its top bit set: one test against the top bits.
inline __m256i top_bit_lanes = {static_cast<long long>(0x8080808080808080), static_cast<long long>(0x8080808080808080),
                                static_cast<long long>(0x8080808080808080), static_cast<long long>(0x8080808080808080)};

inline bool any_top_bit(Bytes lanes) noexcept {
    return !_mm256_testz_si256(reinterpret_cast<__m256i>(lanes), top_bit_lanes);
}

// The all-ones lanes of a comparison, as bytes.
template <typename Comparison>
Bytes where(const Comparison& comparison) noexcept {
    return reinterpret_cast<Bytes>(comparison);
}

// The byte in every lane.
inline Bytes all(unsigned char byte) noexcept { return Bytes{} + byte; }

inline Bytes saturating_sub(Bytes a, Bytes b) noexcept {
    return reinterpret_cast<Bytes>(_mm256_subs_epu8(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}

inline Bytes min(Bytes a, Bytes b) noexcept {
    return reinterpret_cast<Bytes>(_mm256_min_epu8(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}

// The lanes of byte values below are not const: the compiler would then
// make each again in a register for every block or token, three
// instructions apiece, where it now takes them from memory as operands.

// ASCII white space in two steps, by a byte shuffle that the baseline
// lacks: the table holds, at each value of the low four bits, the one
// white-space byte with them (space at 0, tab to carriage return at 9 to
// 13) or 0xFF, which no byte below 0x80 equals. A byte is white space when
// it equals its entry; the shuffle gives 0 for a byte with the top bit set.
inline __m256i ascii_white_entries = {
    static_cast<long long>(0xFFFFFFFFFFFFFF20), static_cast<long long>(0xFFFF0D0C0B0A09FF),
    static_cast<long long>(0xFFFFFFFFFFFFFF20), static_cast<long long>(0xFFFF0D0C0B0A09FF)};

inline Bytes ascii_white(Bytes bytes) noexcept {
    const auto lanes = reinterpret_cast<__m256i>(bytes);
    return reinterpret_cast<Bytes>(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(ascii_white_entries, lanes), lanes));
}

// Sixteen byte values looked up by the low four bits of each lane, in one
// step: a table holds its sixteen entries in each half of the lanes. The
// kernels that classify bytes by their two halves (high and low four bits)
// take these where the vocabulary has them.
using NibbleTable = __m256i;

constexpr NibbleTable nibble_table(std::uint64_t first_eight, std::uint64_t last_eight) noexcept {
    return NibbleTable{static_cast<long long>(first_eight), static_cast<long long>(last_eight),
                       static_cast<long long>(first_eight), static_cast<long long>(last_eight)};
}

inline Bytes lookup(NibbleTable table, Bytes nibbles) noexcept {
    return reinterpret_cast<Bytes>(_mm256_shuffle_epi8(table, reinterpret_cast<__m256i>(nibbles)));
}

// Not const, as the lanes below: the compiler then does not make it again in
// a register for every use.
inline Bytes low_four_bits = Bytes{} + 0x0F;

inline Bytes low_nibbles(Bytes bytes) noexcept { return bytes & low_four_bits; }

// Shifted in 16-bit words, which the machine has, then masked.
inline Bytes high_nibbles(Bytes bytes) noexcept {
    return reinterpret_cast<Bytes>(_mm256_srli_epi16(reinterpret_cast<__m256i>(bytes), 4)) & low_four_bits;
}

// How many digits digits_value takes at once: all that a plain token has.
inline constexpr std::size_t digits_at_once = 19;

struct DigitLanes {
    __m256i zero_digits;  // "0" in every byte
    __m256i above_nine;   // 0x76 in every byte
    __m256i ten_one;      // 10, 1 in every pair of bytes
    __m256i hundred_one;  // 100, 1 in every pair of words
    __m256i ten_thousand_one;
    __m256i hundred_million;     // 10^8 in every 64-bit lane
    __m256i low_bytes;           // 0x00FF in every 16-bit word
    __m256i twentieth_last;      // 0xFF in byte 12, the twentieth from the end
    __m256i five_to_the_eighth;  // 5^8 in every 64-bit lane
};
inline DigitLanes digit_lanes = {
    {0x3030303030303030, 0x3030303030303030, 0x3030303030303030, 0x3030303030303030},
    {0x7676767676767676, 0x7676767676767676, 0x7676767676767676, 0x7676767676767676},
    {0x010A010A010A010A, 0x010A010A010A010A, 0x010A010A010A010A, 0x010A010A010A010A},
    {0x0001006400010064, 0x0001006400010064, 0x0001006400010064, 0x0001006400010064},
    {0x0001271000012710, 0x0001271000012710, 0x0001271000012710, 0x0001271000012710},
    {100000000, 100000000, 100000000, 100000000},
    {0x00FF00FF00FF00FF, 0x00FF00FF00FF00FF, 0x00FF00FF00FF00FF, 0x00FF00FF00FF00FF},
    {0, 0x000000FF00000000, 0, 0},
    {390625, 390625, 390625, 390625},
};

// The value of the last `count` bytes, 0 to 19, of the 32 that end at `end`
// as digits, or false when one of them is not a digit: all of them at once,
// so that no length takes a branch of its own.
inline bool digits_value(const char* end, std::size_t count, std::uint64_t& value) noexcept {
    const DigitLanes& lanes = digit_lanes;
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(end - 32));
    const __m256i mask =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(digit_words::last_bytes_window<32>.data() + count));
    // As in the sixteen-byte step; pairs take one multiply-add.
    const __m256i values = _mm256_and_si256(_mm256_xor_si256(bytes, lanes.zero_digits), mask);
    const int not_digits = _mm256_movemask_epi8(_mm256_adds_epu8(values, lanes.above_nine));
    const __m256i pairs = _mm256_maddubs_epi16(values, lanes.ten_one);
    const __m256i quads = _mm256_madd_epi16(pairs, lanes.hundred_one);
    // Each half packs and adds on its own: octet 1 of the first half holds
    // the digits before the last sixteen, octets 0 and 1 of the second half
    // the last sixteen. Then in each 64-bit lane the octet of its low half
    // times 10^8 plus that of its high half: the digits before the last
    // sixteen (octet 0 of the first half is never a digit) and the last
    // sixteen themselves.
    const __m256i octets = _mm256_madd_epi16(_mm256_packs_epi32(quads, quads), lanes.ten_thousand_one);
    const __m256i halves =
        _mm256_add_epi64(_mm256_mul_epu32(octets, lanes.hundred_million), _mm256_srli_epi64(octets, 32));
    const auto head = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(halves)));
    const auto last = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_extracti128_si256(halves, 1)));
    value = head * (digit_words::powers_of_ten[8] * digit_words::powers_of_ten[8]) + last;
    return not_digits == 0;
}

// Blocks of plain tokens, taken whole by the walk: the block's digit test
// in one step, then each token's value untested, its tests kept for the
// block's end.
struct PlainBlockSteps {
    static constexpr bool available = true;

    // What the tokens of a block have shown so far: every digit value (a
    // sign's as 0) of each, in its place from the token's end, and every
    // magnitude or-ed together.
    struct Seen {
        __m256i values;
        __m128i magnitudes;
    };
    static Seen nothing_seen() noexcept { return {_mm256_setzero_si256(), _mm_setzero_si128()}; }

    // Bit i set when block[i] of the 64 bytes is not a digit.
    static std::uint64_t non_digit_bits(const char* block) noexcept {
        const DigitLanes& lanes = digit_lanes;
        const auto not_digits = [&](unsigned half) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * half));
            const __m256i values = _mm256_xor_si256(bytes, lanes.zero_digits);
            return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_adds_epu8(values, lanes.above_nine)));
        };
        return not_digits(0) | std::uint64_t{not_digits(1)} << 32;
    }

    // The same for the `count` (1 to 20) bytes before `block`, bit 0 for
    // the first of them.
    static std::uint64_t non_digit_bits_before(const char* block, std::size_t count) noexcept {
        const DigitLanes& lanes = digit_lanes;
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block - 32));
        const auto not_digits = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_adds_epu8(_mm256_xor_si256(bytes, lanes.zero_digits), lanes.above_nine)));
        return not_digits >> (32 - count);
    }

    // The magnitudes of two tokens of 1 to 20 bytes, the one of `length_a`
    // bytes that ends at `end_a` into into[0], the other into into[1], in
    // one step, nothing tested here. Each byte is a digit or, first, a
    // sign: "0" less from each, down to no less than 0, leaves a sign 0.
    // The 32 bytes that end at each token are read as in digits_value, and
    // the two packed together after their first multiply-adds.
    static void two_magnitudes(const char* end_a, std::size_t length_a, const char* end_b, std::size_t length_b,
                               std::int64_t* into, Seen& seen) noexcept {
        const DigitLanes& lanes = digit_lanes;
        const auto quads = [&](const char* end, std::size_t length) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(end - 32));
            const __m256i mask = _mm256_loadu_si256(
                reinterpret_cast<const __m256i*>(digit_words::last_bytes_window<32>.data() + length));
            const __m256i values = _mm256_and_si256(_mm256_subs_epu8(bytes, lanes.zero_digits), mask);
            seen.values = _mm256_or_si256(seen.values, values);
            return _mm256_madd_epi16(_mm256_maddubs_epi16(values, lanes.ten_one), lanes.hundred_one);
        };
        // In the low half the octets of bytes 0 to 7 and 8 to 15 of one
        // token, then of the other; in the high half those of bytes 16 to 31.
        // Then in each 64-bit lane its low octet times 10^8 plus its high
        // one: the low half holds the digits before the last sixteen, below
        // 10^4 as twenty bytes leave them, the high half the last sixteen.
        const __m256i octets = _mm256_madd_epi16(_mm256_packs_epi32(quads(end_a, length_a), quads(end_b, length_b)),
                                                 lanes.ten_thousand_one);
        const __m256i joined =
            _mm256_add_epi64(_mm256_mul_epu32(octets, lanes.hundred_million), _mm256_srli_epi64(octets, 32));
        // The head times 10^16 as (head * 5^8 * 5^8) * 2^16: each product
        // of a multiply that takes 32 bits stays within them.
        const __m256i scaled = _mm256_slli_epi64(
            _mm256_mul_epu32(_mm256_mul_epu32(joined, lanes.five_to_the_eighth), lanes.five_to_the_eighth), 16);
        const __m128i magnitudes = _mm_add_epi64(_mm256_castsi256_si128(scaled), _mm256_extracti128_si256(joined, 1));
        seen.magnitudes = _mm_or_si128(seen.magnitudes, magnitudes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(into), magnitudes);
    }

    // Whether every magnitude seen is at most 2^63 - 1. Only a token of
    // twenty digits, no sign, has a digit in the twentieth place from its
    // end; its value could pass 2^64, so that place must be 0 throughout.
    // A "0" there leaves the value exact.
    static bool in_range(const Seen& seen) noexcept {
        return _mm_movemask_pd(_mm_castsi128_pd(seen.magnitudes)) == 0 &&
               _mm256_testz_si256(seen.values, digit_lanes.twentieth_last) != 0;
    }
};

// As in text/lanes/bytes16.hpp: the block's bytes tested at once, every
// byte "0".."9" less "0" is 0..9 and every other one leaves the top bit set
// when 0x76 is added; then the digits of each 16-bit word of digit and
// white space packed into 32 bytes and widened to 64 bits, four at a time.
template <unsigned phase>
inline bool one_digit_values(const char* block, std::int64_t* into) noexcept {
    const DigitLanes& lanes = digit_lanes;
    const auto values = [&](unsigned half) {
        return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * half)),
                                lanes.zero_digits);
    };
    const auto not_digits = [&](__m256i lanes_of_values) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_adds_epu8(lanes_of_values, lanes.above_nine)));
    };
    const auto digits = [&](__m256i lanes_of_values) {
        return phase == 0 ? _mm256_and_si256(lanes_of_values, lanes.low_bytes) : _mm256_srli_epi16(lanes_of_values, 8);
    };
    const __m256i first = values(0);
    const __m256i second = values(1);
    // The digits stand in the even bytes for phase 0, in the odd for 1.
    constexpr std::uint64_t token_bytes = std::uint64_t{0x5555555555555555} << phase;
    const std::uint64_t faults = (not_digits(first) | std::uint64_t{not_digits(second)} << 32) & token_bytes;
    // Packing works within each 16-byte half; the quarters go back in order.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(digits(first), digits(second)), 0xD8);
    const __m128i halves[2] = {_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1)};
    const auto store = [&](unsigned quarter, __m128i four) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(into + 4 * quarter), _mm256_cvtepu8_epi64(four));
    };
    // Each widening takes the lowest four bytes.
    for (unsigned half = 0; half < 2; ++half) {
        store(4 * half, halves[half]);
        store(4 * half + 1, _mm_srli_si128(halves[half], 4));
        store(4 * half + 2, _mm_srli_si128(halves[half], 8));
        store(4 * half + 3, _mm_srli_si128(halves[half], 12));
    }
    return faults == 0;
}

}  // namespace sum64::lanes32

#include "text/avx2/end.hpp"
