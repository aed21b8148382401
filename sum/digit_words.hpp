// Decimal digits eight bytes at a time, in plain 64-bit words: the token
// parser and the converter of whole lines share these steps.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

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

// The value of 8 to 19 digit bytes, or nothing when one of them is not a
// digit. Digits 1-8, 9-16 and 17-19, each word ending where its digits end.
inline std::optional<std::uint64_t> long_digits_value(const char* p, std::size_t count) noexcept {
    const std::size_t second_end = count < 16 ? count : 16;
    const std::size_t second_count = second_end - 8;
    const std::size_t third_count = count - second_end;
    const auto first = digit_values(load_in_reading_order<std::uint64_t>(p), last_bytes[8]);
    const auto second = digit_values(load_in_reading_order<std::uint64_t>(p + second_end - 8), last_bytes[second_count]);
    const auto third = digit_values(load_in_reading_order<std::uint64_t>(p + count - 8), last_bytes[third_count]);
    if ((not_digits(first) | not_digits(second) | not_digits(third)) != 0) return std::nullopt;
    const std::uint64_t head = eight_digits_value(first) * powers_of_ten[second_count] + eight_digits_value(second);
    return head * powers_of_ten[third_count] + eight_digits_value(third);
}

}  // namespace sum64::digit_words
