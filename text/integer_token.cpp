// Layer text/.
#include "text/integer_token.hpp"

#include <cstddef>
#include <optional>
#include <utility>

#include "text/digit_words.hpp"

namespace sum64 {
namespace {

using namespace digit_words;

// Fifteen digits stay below 10^15, far inside the range: no tests needed.
constexpr std::size_t untested_digits = 15;
// Nineteen digits stay below 10^19 and fit an unsigned 64-bit word.
constexpr std::size_t digits_in_word = 19;

[[nodiscard]] std::unexpected<IntegerParseError> fail(IntegerParseErrorKind kind) noexcept {
    return std::unexpected(IntegerParseError{kind});
}

// The value of 8 to 19 digit bytes, or nothing when one of them is not a
// digit. Digits 1-8, 9-16 and 17-19, each word ending where its digits end.
std::optional<std::uint64_t> long_digits_value(const char* p, std::size_t count) noexcept {
    const std::size_t second_end = count < 16 ? count : 16;
    const std::size_t second_count = second_end - 8;
    const std::size_t third_count = count - second_end;
    const auto first = digit_values(load_in_reading_order<std::uint64_t>(p), last_bytes[8]);
    const auto second =
        digit_values(load_in_reading_order<std::uint64_t>(p + second_end - 8), last_bytes[second_count]);
    const auto third = digit_values(load_in_reading_order<std::uint64_t>(p + count - 8), last_bytes[third_count]);
    if ((not_digits(first) | not_digits(second) | not_digits(third)) != 0) return std::nullopt;
    const std::uint64_t head = eight_digits_value(first) * powers_of_ten[second_count] + eight_digits_value(second);
    return head * powers_of_ten[third_count] + eight_digits_value(third);
}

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
[[nodiscard]] std::expected<std::uint64_t, IntegerParseError> untested_value(const char* p,
                                                                             std::size_t count) noexcept {
    if (count < 8) {
        const std::uint64_t values = digit_values(short_digits_word(p, count), last_bytes[count]);
        if (not_digits(values) != 0) return fail(IntegerParseErrorKind::InvalidDigit);
        return eight_digits_value(values);
    }
    const auto value = long_digits_value(p, count);
    if (!value) return fail(IntegerParseErrorKind::InvalidDigit);
    return *value;
}

// From the 20th digit on, every byte takes the digit test, then the range
// tests, building towards the sign from the value so far.
[[nodiscard]] std::expected<std::int64_t, IntegerParseError> continue_tested(std::int64_t value, std::string_view rest,
                                                                             bool negative) noexcept {
    const auto overflow = negative ? IntegerParseErrorKind::NegOverflow : IntegerParseErrorKind::PosOverflow;
    for (const char byte : rest) {
        const unsigned digit = static_cast<unsigned char>(byte) - unsigned{'0'};
        if (digit > 9) return fail(IntegerParseErrorKind::InvalidDigit);
        if (__builtin_mul_overflow(value, 10, &value)) return fail(overflow);
        const bool out_of_range = negative ? __builtin_sub_overflow(value, static_cast<std::int64_t>(digit), &value)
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
        if (*head > limit)
            return fail(negative ? IntegerParseErrorKind::NegOverflow : IntegerParseErrorKind::PosOverflow);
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
