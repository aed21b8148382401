#include "sum/integer_token.hpp"

#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace sum64 {
namespace {

// Fifteen digits stay below 10^15, far inside the range: no tests needed.
constexpr std::size_t untested_digits = 15;
// Sixteen digits stay below 10^16, so the tested path meets its first
// possible overflow after them and may convert them untested too.
constexpr std::size_t digits_that_cannot_overflow = 16;

std::unexpected<IntegerParseError> fail(IntegerParseErrorKind kind) noexcept {
    return std::unexpected(IntegerParseError{kind});
}

// Up to eight bytes, the first byte in the lowest bits on every machine, so
// the digit arithmetic below is the same everywhere.
template <class Word>
Word load_in_reading_order(const char* p) noexcept {
    Word word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
    return word;
}

// True when every byte is "0".."9": the high nibble is 3, and adding 6
// leaves it 3. A carry out of a non-digit byte can only spoil a result that
// is already false.
template <class Word>
bool all_digits(Word bytes) noexcept {
    constexpr Word ones = static_cast<Word>(0x0101010101010101u);
    return ((bytes & 0xF0 * ones) | (((bytes + 0x06 * ones) & 0xF0 * ones) >> 4)) == 0x33 * ones;
}

// Pairs, then quads, then the octet: each step multiplies the left half by
// the power of ten of the right half's width and adds them.
std::uint64_t eight_digits_value(std::uint64_t bytes) noexcept {
    bytes = ((bytes & 0x0F0F0F0F0F0F0F0Fu) * (10 * 256 + 1)) >> 8;
    bytes = ((bytes & 0x00FF00FF00FF00FFu) * (100 * 65536 + 1)) >> 16;
    return ((bytes & 0x0000FFFF0000FFFFu) * (10000 * 4294967296u + 1)) >> 32;
}

std::uint32_t four_digits_value(std::uint32_t bytes) noexcept {
    bytes = ((bytes & 0x0F0F0F0Fu) * (10 * 256 + 1)) >> 8;
    return (((bytes & 0x00FF00FFu) * (100 * 65536 + 1)) >> 16) & 0xFFFF;
}

// The value of the digits, eight and four at a time, or InvalidDigit. Only
// for digit parts too short to leave the range, where the order of the
// tests cannot show.
std::expected<std::uint64_t, IntegerParseError> untested_value(const char* p, std::size_t count) noexcept {
    std::uint64_t value = 0;
    for (; count >= 8; p += 8, count -= 8) {
        const auto bytes = load_in_reading_order<std::uint64_t>(p);
        if (!all_digits(bytes)) return fail(IntegerParseErrorKind::InvalidDigit);
        value = value * 100000000 + eight_digits_value(bytes);
    }
    if (count >= 4) {
        const auto bytes = load_in_reading_order<std::uint32_t>(p);
        if (!all_digits(bytes)) return fail(IntegerParseErrorKind::InvalidDigit);
        value = value * 10000 + four_digits_value(bytes);
        p += 4;
        count -= 4;
    }
    for (; count > 0; ++p, --count) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit > 9) return fail(IntegerParseErrorKind::InvalidDigit);
        value = value * 10 + digit;
    }
    return value;
}

std::expected<std::int64_t, IntegerParseError> parse_short_digits(std::string_view digits,
                                                                  bool negative) noexcept {
    const auto value = untested_value(digits.data(), digits.size());
    if (!value) return std::unexpected(value.error());
    const auto magnitude = static_cast<std::int64_t>(*value);
    return negative ? -magnitude : magnitude;
}

// Built towards the sign from 0, so -9223372036854775808 is reached directly.
// At each byte the digit test comes before the range tests.
std::expected<std::int64_t, IntegerParseError> parse_long_digits(std::string_view digits,
                                                                 bool negative) noexcept {
    const auto overflow = negative ? IntegerParseErrorKind::NegOverflow : IntegerParseErrorKind::PosOverflow;
    const auto head = untested_value(digits.data(), digits_that_cannot_overflow);
    if (!head) return std::unexpected(head.error());
    std::int64_t value = negative ? -static_cast<std::int64_t>(*head) : static_cast<std::int64_t>(*head);
    for (const char byte : digits.substr(digits_that_cannot_overflow)) {
        const unsigned digit = static_cast<unsigned char>(byte) - unsigned{'0'};
        if (digit > 9) return fail(IntegerParseErrorKind::InvalidDigit);
        if (__builtin_mul_overflow(value, 10, &value)) return fail(overflow);
        const bool out_of_range = negative
                                      ? __builtin_sub_overflow(value, static_cast<std::int64_t>(digit), &value)
                                      : __builtin_add_overflow(value, static_cast<std::int64_t>(digit), &value);
        if (out_of_range) return fail(overflow);
    }
    return value;
}

}  // namespace

std::expected<std::int64_t, IntegerParseError> parse_integer_token(std::string_view token) noexcept {
    if (token.empty()) return fail(IntegerParseErrorKind::Empty);
    const char first = token.front();
    const bool signed_token = first == '+' || first == '-';
    if (signed_token && token.size() == 1) return fail(IntegerParseErrorKind::InvalidDigit);
    const bool negative = first == '-';
    const std::string_view digits = signed_token ? token.substr(1) : token;
    return digits.size() <= untested_digits ? parse_short_digits(digits, negative)
                                            : parse_long_digits(digits, negative);
}

std::string_view render_parse_error(IntegerParseError error) noexcept {
    switch (error.kind) {
    case IntegerParseErrorKind::Empty: return "IntegerParseError { kind: Empty }";
    case IntegerParseErrorKind::InvalidDigit: return "IntegerParseError { kind: InvalidDigit }";
    case IntegerParseErrorKind::PosOverflow: return "IntegerParseError { kind: PosOverflow }";
    case IntegerParseErrorKind::NegOverflow: return "IntegerParseError { kind: NegOverflow }";
    }
    std::unreachable();
}

}  // namespace sum64
