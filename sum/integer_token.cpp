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

constexpr std::uint64_t zero_digits = 0x3030303030303030u;  // "00000000"
constexpr std::array<std::uint64_t, 9> powers_of_ten = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
};

// Masks of the last `count` bytes of a word in reading order.
constexpr std::array<std::uint64_t, 9> last_bytes = [] {
    std::array<std::uint64_t, 9> masks{};
    for (std::size_t count = 1; count <= 8; ++count) masks[count] = ~std::uint64_t{0} << (64 - 8 * count);
    return masks;
}();

// The last `count` bytes of the word, led by "0"s: the same number.
std::uint64_t with_leading_zeros(std::uint64_t bytes, std::size_t count) noexcept {
    return (bytes & last_bytes[count]) | (zero_digits & ~last_bytes[count]);
}

// The value of 1 to 19 digit bytes, or InvalidDigit; 19 digits stay below
// 10^19 and fit the unsigned word. The words overlap rather than run past
// the digits. The digits are judged all at once, so this serves only where
// the order of the tests cannot show.
[[gnu::always_inline]] inline std::expected<std::uint64_t, IntegerParseError> untested_value(const char* p,
                                                                                           std::size_t count) noexcept {
    if (count >= 16) {
        const auto first = load_in_reading_order<std::uint64_t>(p);
        const auto second = load_in_reading_order<std::uint64_t>(p + 8);
        const auto tail = with_leading_zeros(load_in_reading_order<std::uint64_t>(p + count - 8), count - 16);
        if (!all_digits(first) || !all_digits(second) || !all_digits(tail)) {
            return fail(IntegerParseErrorKind::InvalidDigit);
        }
        const std::uint64_t sixteen = eight_digits_value(first) * 100000000 + eight_digits_value(second);
        return sixteen * powers_of_ten[count - 16] + eight_digits_value(tail);
    }
    if (count >= 8) {
        const auto head = load_in_reading_order<std::uint64_t>(p);
        const auto tail = with_leading_zeros(load_in_reading_order<std::uint64_t>(p + count - 8), count - 8);
        if (!all_digits(head) || !all_digits(tail)) return fail(IntegerParseErrorKind::InvalidDigit);
        return eight_digits_value(head) * powers_of_ten[count - 8] + eight_digits_value(tail);
    }
    if (count >= 4) {
        const auto head = load_in_reading_order<std::uint32_t>(p);
        const auto tail = load_in_reading_order<std::uint32_t>(p + count - 4);
        const std::uint64_t bytes = (std::uint64_t{head} << (8 * (8 - count))) | (std::uint64_t{tail} << 32) |
                                    (zero_digits & ~last_bytes[count]);
        if (!all_digits(bytes)) return fail(IntegerParseErrorKind::InvalidDigit);
        return eight_digits_value(bytes);
    }
    std::uint64_t value = 0;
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

// The value only moves away from 0 with each digit, so the first 19 digits
// have left the range exactly when their value lies beyond it: one
// comparison gives what testing them byte by byte gives. A non-digit among
// them follows at most 18 digits, which are in range, so its digit test
// decides. From the 20th digit on, every byte takes the digit test, then the
// range tests, building towards the sign so -9223372036854775808 is reached
// directly.
std::expected<std::int64_t, IntegerParseError> parse_long_digits(std::string_view digits,
                                                                 bool negative) noexcept {
    const auto overflow = negative ? IntegerParseErrorKind::NegOverflow : IntegerParseErrorKind::PosOverflow;
    constexpr std::size_t digits_in_word = 19;
    const std::size_t head_count = digits.size() < digits_in_word ? digits.size() : digits_in_word;
    const auto head = untested_value(digits.data(), head_count);
    if (!head) return std::unexpected(head.error());
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (*head > limit) return fail(overflow);
    std::int64_t value = negative ? static_cast<std::int64_t>(0 - *head) : static_cast<std::int64_t>(*head);
    for (const char byte : digits.substr(head_count)) {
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
    // A lone digit is the commonest token of long lists; a lone sign is not
    // a digit and takes the general road to InvalidDigit.
    if (token.size() == 1) {
        const unsigned digit = static_cast<unsigned char>(token.front()) - unsigned{'0'};
        if (digit <= 9) return static_cast<std::int64_t>(digit);
    }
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
