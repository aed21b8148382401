// What the tests of the token walk hold each form against: the line's
// tokens, split by the second splitter, each given to parse_integer_token in
// turn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/integer_token.hpp"

namespace sum64::test_support {

// The values up to the first token that does not convert, and its error.
struct TokenOutcome {
    std::vector<std::int64_t> values;
    std::optional<IntegerParseError> error;
    friend bool operator==(const TokenOutcome&, const TokenOutcome&) = default;
};

// The line must be well-formed UTF-8.
TokenOutcome token_by_token(std::string_view line);

// What the tests put between tokens: ASCII and wide white space, alone and
// in runs, a carriage return before the line feed among them.
const std::vector<std::string>& white_space_samples();

}  // namespace sum64::test_support
