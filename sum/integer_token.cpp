#include "sum/integer_token.hpp"

#include <cstddef>
#include <utility>

namespace sum64 {
namespace {

// Fifteen digits stay below 10^15, far inside the range: no tests needed.
constexpr std::size_t untested_digits = 15;

std::unexpected<IntegerParseError> fail(IntegerParseErrorKind kind) noexcept {
    return std::unexpected(IntegerParseError{kind});
}

std::expected<std::int64_t, IntegerParseError> parse_short_digits(std::string_view digits,
                                                                  bool negative) noexcept {
    std::int64_t value = 0;
    for (const char byte : digits) {
        const unsigned digit = static_cast<unsigned char>(byte) - unsigned{'0'};
        if (digit > 9) return fail(IntegerParseErrorKind::InvalidDigit);
        value = value * 10 + static_cast<std::int64_t>(digit);
    }
    return negative ? -value : value;
}

// Built towards the sign from 0, so -9223372036854775808 is reached directly.
std::expected<std::int64_t, IntegerParseError> parse_long_digits(std::string_view digits,
                                                                 bool negative) noexcept {
    const auto overflow = negative ? IntegerParseErrorKind::NegOverflow : IntegerParseErrorKind::PosOverflow;
    std::int64_t value = 0;
    for (const char byte : digits) {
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
