// Layer text/.
// Converting one token into a signed 64-bit integer, on bytes, base ten.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

namespace sum64 {

enum class IntegerParseErrorKind { Empty, InvalidDigit, PosOverflow, NegOverflow };

struct IntegerParseError {
    IntegerParseErrorKind kind;
    friend bool operator==(IntegerParseError, IntegerParseError) = default;
};

// The first byte at which a test fails decides; at each byte the digit test
// comes before the range tests.
[[nodiscard]] std::expected<std::int64_t, IntegerParseError> parse_integer_token(std::string_view token) noexcept;

// "IntegerParseError { kind: InvalidDigit }" and its siblings.
std::string_view render_parse_error(IntegerParseError error) noexcept;

}  // namespace sum64
