#include "sum/integer_token.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace sum64 {
namespace {

// Fifteen digits stay below 10^15, far inside the range: no tests needed.
constexpr std::size_t untested_digits = 15;
// Nineteen digits stay below 10^19 and fit an unsigned 64-bit word.
constexpr std::size_t digits_in_word = 19;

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

constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t zero_digits = 0x30 * ones;  // "00000000"

// The digit values of a word's bytes: the bytes under `mask` less "0", the
// others 0. Bytes outside the mask are 0 less 0, so no borrow starts there.
std::uint64_t digit_values(std::uint64_t bytes, std::uint64_t mask) noexcept {
    return (bytes & mask) - (zero_digits & mask);
}

// Bit 7 of some byte when a byte of `digit_values` was not "0".."9": a byte
// below "0" wrapped to 0xD0 or more, and a byte above "9" is 10 or more,
// which adding 0x76 carries into bit 7. A borrow or carry that leaves such a
// byte can only spoil a word that is already flagged.
std::uint64_t not_digits(std::uint64_t values) noexcept {
    return (values | (values + 0x76 * ones)) & 0x80 * ones;
}

// Pairs, then quads, then the octet: each step multiplies the left half by
// the power of ten of the right half's width and adds them. Every byte is
// a digit's value, 0..9, the first digit in the lowest byte.
std::uint64_t eight_digits_value(std::uint64_t values) noexcept {
    values = (values * (10 * 256 + 1)) >> 8;
    values = ((values & 0x00FF00FF00FF00FFu) * (100 * 65536 + 1)) >> 16;
    return ((values & 0x0000FFFF0000FFFFu) * (10000 * 4294967296u + 1)) >> 32;
}

constexpr std::array<std::uint64_t, 9> powers_of_ten = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
};

// Masks of the last `count` bytes of a word in reading order.
constexpr std::array<std::uint64_t, 9> last_bytes = [] {
    std::array<std::uint64_t, 9> masks{};
    for (std::size_t count = 1; count <= 8; ++count) masks[count] = ~std::uint64_t{0} << (64 - 8 * count);
    return masks;
}();

// 1 to 7 digit bytes as the last bytes of a word. Loads overlap rather than
// run past the digits; overlapping bytes are the same bytes.
std::uint64_t short_digits_word(const char* p, std::size_t count) noexcept {
    const unsigned shift = static_cast<unsigned>(8 * (8 - count));
    if (count >= 4) {
        const std::uint64_t head = load_in_reading_order<std::uint32_t>(p);
        const std::uint64_t tail = load_in_reading_order<std::uint32_t>(p + count - 4);
        return (head << shift) | (tail << 32);
    }
    const std::uint64_t first = static_cast<unsigned char>(p[0]);
    const std::uint64_t middle = static_cast<unsigned char>(p[count / 2]);
    const std::uint64_t last = static_cast<unsigned char>(p[count - 1]);
    return (first << shift) | (middle << (shift + 8 * (count / 2))) | (last << 56);
}

// The value of 1 to 19 digit bytes, or InvalidDigit. All digits are judged
// together, which is exact wherever the order of the tests cannot show.
std::expected<std::uint64_t, IntegerParseError> untested_value(const char* p, std::size_t count) noexcept {
    if (count < 8) {
        const std::uint64_t values = digit_values(short_digits_word(p, count), last_bytes[count]);
        if (not_digits(values) != 0) return fail(IntegerParseErrorKind::InvalidDigit);
        return eight_digits_value(values);
    }
    // Digits 1-8, 9-16 and 17-19, each word ending where its digits end.
    const std::size_t second_end = count < 16 ? count : 16;
    const std::size_t second_count = second_end - 8;
    const std::size_t third_count = count - second_end;
    const auto first = digit_values(load_in_reading_order<std::uint64_t>(p), last_bytes[8]);
    const auto second = digit_values(load_in_reading_order<std::uint64_t>(p + second_end - 8), last_bytes[second_count]);
    const auto third = digit_values(load_in_reading_order<std::uint64_t>(p + count - 8), last_bytes[third_count]);
    if ((not_digits(first) | not_digits(second) | not_digits(third)) != 0) {
        return fail(IntegerParseErrorKind::InvalidDigit);
    }
    const std::uint64_t head = eight_digits_value(first) * powers_of_ten[second_count] + eight_digits_value(second);
    return head * powers_of_ten[third_count] + eight_digits_value(third);
}

// From the 20th digit on, every byte takes the digit test, then the range
// tests, building towards the sign from the value so far.
std::expected<std::int64_t, IntegerParseError> continue_tested(std::int64_t value, std::string_view rest,
                                                               bool negative) noexcept {
    const auto overflow = negative ? IntegerParseErrorKind::NegOverflow : IntegerParseErrorKind::PosOverflow;
    for (const char byte : rest) {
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

// A digit part of up to 15 bytes converts untested. A longer one takes the
// tested path, whose first 19 digits convert at once: the value only moves
// away from 0 with each digit, so they have left the range exactly when
// their value lies beyond it, and one comparison gives what testing them
// byte by byte gives. A non-digit among them follows at most 18 digits,
// which are in range, so its digit test decides. Built towards the sign,
// -9223372036854775808 is reached directly.
std::expected<std::int64_t, IntegerParseError> parse_integer_token(std::string_view token) noexcept {
    // A lone digit is the commonest token of long lists; a lone sign is not
    // a digit and takes the general road to InvalidDigit.
    if (token.size() == 1) {
        const unsigned digit = static_cast<unsigned char>(token.front()) - unsigned{'0'};
        if (digit <= 9) return static_cast<std::int64_t>(digit);
    }
    if (token.empty()) return fail(IntegerParseErrorKind::Empty);
    const char first = token.front();
    const bool negative = first == '-';
    // Counted rather than tested: a quarter of a mixed list is signed, and a
    // branch on it would guess wrong at random.
    const std::size_t sign_length = static_cast<std::size_t>(negative) | static_cast<std::size_t>(first == '+');
    if (sign_length == token.size()) return fail(IntegerParseErrorKind::InvalidDigit);
    const std::string_view digits(token.data() + sign_length, token.size() - sign_length);

    const std::size_t head_count = digits.size() < digits_in_word ? digits.size() : digits_in_word;
    const auto head = untested_value(digits.data(), head_count);
    if (!head) return std::unexpected(head.error());
    if (digits.size() > untested_digits) {
        const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
        if (*head > limit) return fail(negative ? IntegerParseErrorKind::NegOverflow : IntegerParseErrorKind::PosOverflow);
    }
    const auto value = negative ? static_cast<std::int64_t>(0 - *head) : static_cast<std::int64_t>(*head);
    if (digits.size() > digits_in_word) return continue_tested(value, digits.substr(digits_in_word), negative);
    return value;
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
