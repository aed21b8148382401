// A second integer parser for tests: the digits read so far kept as decimal
// text of any length and compared with the limit as text, so no machine
// arithmetic can overflow or wrap on the way.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sum64::reference {

enum class ParseErrorKind { Empty, InvalidDigit, PosOverflow, NegOverflow };

struct ParseResult {
    std::optional<std::int64_t> value;  // set when the token is an integer
    ParseErrorKind kind{};              // why not, otherwise
};

ParseResult parse_integer_token(std::string_view token);

std::string_view kind_name(ParseErrorKind kind);

}  // namespace sum64::reference
