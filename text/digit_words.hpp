// Decimal digits many bytes at a time: eight in a plain 64-bit word, which
// the token parser and the converter of whole lines share, and the
// converter's steps for the last sixteen digits of a token and the up to
// three before them, or, with AVX2, for all nineteen at once.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace sum64::digit_words {

// Up to eight bytes, the first byte in the lowest bits on every machine, so
// the digit arithmetic below is the same everywhere.
template <class Word>
Word load_in_reading_order(const char* p) noexcept {
    Word word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
    return word;
}

inline constexpr std::uint64_t ones = 0x0101010101010101u;
inline constexpr std::uint64_t zero_digits = 0x30 * ones;  // "00000000"

// Masks of the last `count` bytes of a word in reading order.
inline constexpr std::array<std::uint64_t, 9> last_bytes = [] {
    std::array<std::uint64_t, 9> masks{};
    for (std::size_t count = 1; count <= 8; ++count) masks[count] = ~std::uint64_t{0} << (64 - 8 * count);
    return masks;
}();

inline constexpr std::array<std::uint64_t, 9> powers_of_ten = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
};

// The digit values of a word's bytes: the bytes under `mask` less "0", the
// others 0. Bytes outside the mask are 0 less 0, so no borrow starts there.
inline std::uint64_t digit_values(std::uint64_t bytes, std::uint64_t mask) noexcept {
    return (bytes & mask) - (zero_digits & mask);
}

// Bit 7 of some byte when a byte of `digit_values` was not "0".."9": a byte
// below "0" wrapped to 0xD0 or more, and a byte above "9" is 10 or more,
// which adding 0x76 carries into bit 7. A borrow or carry that leaves such a
// byte can only spoil a word that is already flagged.
inline std::uint64_t not_digits(std::uint64_t values) noexcept {
    return (values | (values + 0x76 * ones)) & 0x80 * ones;
}

// Pairs, then quads, then the octet: each step multiplies the left half by
// the power of ten of the right half's width and adds them. Every byte is
// a digit's value, 0..9, the first digit in the lowest byte.
inline std::uint64_t eight_digits_value(std::uint64_t values) noexcept {
    values = (values * (10 * 256 + 1)) >> 8;
    values = ((values & 0x00FF00FF00FF00FFu) * (100 * 65536 + 1)) >> 16;
    return ((values & 0x0000FFFF0000FFFFu) * (10000 * 4294967296u + 1)) >> 32;
}

// The value of the `count` (1 to 3) bytes that end at `end` as digits, or
// false when one of them is not a digit; the four bytes before `end` must
// be readable. One step of pairs leaves the first of three digits in byte
// 0 and the last two together in byte 2.
inline bool three_digits_value(const char* end, std::size_t count, std::uint64_t& value) noexcept {
    const auto values = digit_values(load_in_reading_order<std::uint32_t>(end - 4), last_bytes[count] >> 32);
    const std::uint64_t pairs = values * 10 + (values >> 8);
    value = (pairs & 0xFF) * 100 + ((pairs >> 16) & 0xFF);
    return not_digits(values) == 0;
}

// The value of the last `count` bytes, at most sixteen, of the sixteen that
// end at `end` as digits, or false when one of them is not a digit. A
// larger `count` takes all sixteen. In two plain words, on any machine.
inline bool trailing_digits_value_portably(const char* end, std::size_t count, std::uint64_t& value) noexcept {
    if (count > 16) count = 16;
    const std::size_t last_count = count < 8 ? count : 8;
    const auto last = digit_values(load_in_reading_order<std::uint64_t>(end - 8), last_bytes[last_count]);
    const auto first = digit_values(load_in_reading_order<std::uint64_t>(end - 16), last_bytes[count - last_count]);
    value = eight_digits_value(first) * powers_of_ten[8] + eight_digits_value(last);
    return (not_digits(last) | not_digits(first)) == 0;
}

// Read from `count` on, the first `width` bytes of this window are the mask
// of the last `count` (0 to 19) bytes of `width`, all of them for a count
// above `width`.
template <std::size_t width>
inline constexpr std::array<unsigned char, width + 19> last_bytes_window = [] {
    std::array<unsigned char, width + 19> window{};
    for (std::size_t i = width; i < window.size(); ++i) window[i] = 0xFF;
    return window;
}();

// The vector steps take 64-bit lanes out whole, which only x86-64 can.
#if defined(__x86_64__)
// The lanes that the step below takes as operands. Not const, so that the
// compiler reads each from memory where it is used rather than building it
// in a register: the walk for every machine runs 2.5% fewer instructions.
struct TrailingDigitLanes {
    __m128i zero_digits;  // "0" in every byte
    __m128i above_nine;   // 0x76 in every byte
    __m128i low_bytes;    // 0x00FF in every 16-bit word
    __m128i hundred_one;  // 100, 1 in every pair of words
    __m128i ten_thousand_one;
    __m128i hundred_million;  // 10^8 in every 64-bit lane
};
inline TrailingDigitLanes trailing_digit_lanes = {
    {0x3030303030303030, 0x3030303030303030}, {0x7676767676767676, 0x7676767676767676},
    {0x00FF00FF00FF00FF, 0x00FF00FF00FF00FF}, {0x0001006400010064, 0x0001006400010064},
    {0x0001271000012710, 0x0001271000012710}, {100000000, 100000000},
};

// The same sixteen bytes side by side: pairs, quads and octets of digits
// each in one step for all of them.
inline bool trailing_digits_value(const char* end, std::size_t count, std::uint64_t& value) noexcept {
    const TrailingDigitLanes& lanes = trailing_digit_lanes;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last_bytes_window<16>.data() + count));
    // "0".."9" become 0..9 and every other byte something above 9, with no
    // carry between bytes; the bytes outside the mask become 0. Adding 0x76
    // sets the top bit of every byte above 9.
    const __m128i values = _mm_and_si128(_mm_xor_si128(bytes, lanes.zero_digits), mask);
    const int not_digits = _mm_movemask_epi8(_mm_adds_epu8(values, lanes.above_nine));
    // Ten times the first byte of each pair plus the second, in the low
    // byte of its word; the ten times the second falls into the high byte.
    const __m128i pairs = _mm_and_si128(_mm_add_epi16(_mm_mullo_epi16(values, _mm_set1_epi16(10)), _mm_srli_epi16(values, 8)),
                                        lanes.low_bytes);
    const __m128i quads = _mm_madd_epi16(pairs, lanes.hundred_one);
    const __m128i octets = _mm_madd_epi16(_mm_packs_epi32(quads, quads), lanes.ten_thousand_one);
    // The first octet times 10^8 plus the second, in the vector too.
    const __m128i both = _mm_add_epi64(_mm_mul_epu32(octets, lanes.hundred_million), _mm_srli_epi64(octets, 32));
    value = static_cast<std::uint64_t>(_mm_cvtsi128_si64(both));
    return not_digits == 0;
}
#else
inline bool trailing_digits_value(const char* end, std::size_t count, std::uint64_t& value) noexcept {
    return trailing_digits_value_portably(end, count, value);
}
#endif

#if defined(__x86_64__)
// The lanes of the AVX2 step below, in memory too: in code built for AVX2
// the compiler would otherwise make each again in a register for every
// token, three instructions apiece.
struct DigitLanes32 {
    __m256i zero_digits;  // "0" in every byte
    __m256i above_nine;   // 0x76 in every byte
    __m256i ten_one;      // 10, 1 in every pair of bytes
    __m256i hundred_one;  // 100, 1 in every pair of words
    __m256i ten_thousand_one;
    __m256i hundred_million;  // 10^8 in every 64-bit lane
};
inline DigitLanes32 digit_lanes_32 = {
    {0x3030303030303030, 0x3030303030303030, 0x3030303030303030, 0x3030303030303030},
    {0x7676767676767676, 0x7676767676767676, 0x7676767676767676, 0x7676767676767676},
    {0x010A010A010A010A, 0x010A010A010A010A, 0x010A010A010A010A, 0x010A010A010A010A},
    {0x0001006400010064, 0x0001006400010064, 0x0001006400010064, 0x0001006400010064},
    {0x0001271000012710, 0x0001271000012710, 0x0001271000012710, 0x0001271000012710},
    {100000000, 100000000, 100000000, 100000000},
};

// The value of the last `count` bytes, 0 to 19, of the 32 that end at `end`
// as digits, or false when one of them is not a digit: all of them at once,
// for machines with AVX2, so that no length takes a branch of its own.
[[gnu::target("avx2,bmi,bmi2")]] inline bool digits_value_avx2(const char* end, std::size_t count,
                                                              std::uint64_t& value) noexcept {
    const DigitLanes32& lanes = digit_lanes_32;
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(end - 32));
    const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last_bytes_window<32>.data() + count));
    // As in trailing_digits_value; pairs take one multiply-add.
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
    value = head * (powers_of_ten[8] * powers_of_ten[8]) + last;
    return not_digits == 0;
}
#endif

}  // namespace sum64::digit_words
