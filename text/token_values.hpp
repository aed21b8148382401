// Layer text/.
// The tokens of a line converted and kept, in one walk over the line.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "base/growable_array.hpp"
#include "text/integer_token.hpp"

namespace sum64 {

using Numbers = GrowableArray<std::int64_t>;

// The same as taking every token of the line, the maximal runs of code
// points that are not white space, to parse_integer_token in turn and
// appending its value to `numbers`: the first token that does not convert
// stops the walk with its error, and the tokens after it are never looked
// at. Plain tokens are converted in place, the others are handed to
// parse_integer_token itself: the one plain rule that the walk falls back
// to. The splitting has no plain path in the program; the tests hold it
// against the reference splitter of tests/reference/.
//
// The walk is one of the kernels of text/forms.hpp; this takes the active
// form's.
[[nodiscard]] std::expected<void, IntegerParseError> append_token_values(std::string_view line, Numbers& numbers);

}  // namespace sum64
