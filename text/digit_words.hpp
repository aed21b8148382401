// Layer text/.
// Decimal digits many bytes at a time in plain 64-bit words: eight at once,
// which the token parser and the walk over whole lines share, the up to
// three before a token's last sixteen, and the sixteen themselves where the
// lanes have no step of their own (text/lanes/ holds the vector steps).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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
// of the last `count` (0 to 20) bytes of `width`, all of them for a count
// above `width`.
template <std::size_t width>
inline constexpr std::array<unsigned char, width + 20> last_bytes_window = [] {
    std::array<unsigned char, width + 20> window{};
    for (std::size_t i = width; i < window.size(); ++i) window[i] = 0xFF;
    return window;
}();

}  // namespace sum64::digit_words
