#include "tests/reference/integer_reference.hpp"

#include <string>

namespace sum64::reference {
namespace {

bool exceeds(const std::string& digits, std::string_view limit) {
    return digits.size() != limit.size() ? digits.size() > limit.size() : digits > limit;
}

ParseResult failure(ParseErrorKind kind) { return {std::nullopt, kind}; }

}  // namespace

ParseResult parse_integer_token(std::string_view token) {
    if (token.empty()) return failure(ParseErrorKind::Empty);
    const bool has_sign = token[0] == '+' || token[0] == '-';
    if (has_sign && token.size() == 1) return failure(ParseErrorKind::InvalidDigit);
    const bool negative = token[0] == '-';
    const std::string_view limit = negative ? "9223372036854775808" : "9223372036854775807";
    const ParseErrorKind overflow = negative ? ParseErrorKind::NegOverflow : ParseErrorKind::PosOverflow;

    // The magnitude so far, without leading zeros; byte by byte, the digit
    // test first, then the range.
    std::string magnitude;
    for (const char byte : token.substr(has_sign ? 1 : 0)) {
        if (byte < '0' || byte > '9') return failure(ParseErrorKind::InvalidDigit);
        if (!magnitude.empty() || byte != '0') magnitude += byte;
        if (exceeds(magnitude, limit)) return failure(overflow);
    }
    std::uint64_t value = 0;
    for (const char digit : magnitude) value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    return {negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value), {}};
}

std::string_view kind_name(ParseErrorKind kind) {
    switch (kind) {
    case ParseErrorKind::Empty: return "Empty";
    case ParseErrorKind::InvalidDigit: return "InvalidDigit";
    case ParseErrorKind::PosOverflow: return "PosOverflow";
    case ParseErrorKind::NegOverflow: return "NegOverflow";
    }
    return "?";
}

}  // namespace sum64::reference
