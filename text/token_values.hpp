// Layer text/.
// The tokens of a line converted and kept, in one walk over the line, or
// piece by piece as the line arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "base/growable_array.hpp"
#include "text/integer_token.hpp"

namespace sum64 {

using Numbers = GrowableArray<std::int64_t>;

// Where a walk over a line that arrives in pieces stands between them.
// Positions count from the front of the text the walk is handed next.
struct TokenWalk {
    static constexpr std::size_t no_token = static_cast<std::size_t>(-1);

    std::size_t block = 0;                     // the next block to walk
    std::size_t open = no_token;               // a token that runs on past the blocks walked
    std::uint64_t last_was_token = 0;          // the last byte walked was a token's
    std::uint64_t carried = 0;                 // white space begun in the last block walked
    std::optional<IntegerParseError> failure;  // the token that did not convert; nothing converts after it
};

// Takes the tokens of `text`, the line from the first byte the walk still
// needs, into `numbers`, as far as the bytes at hand decide them; with
// `ended`, `text` runs to the line's end and every token is taken. Returns
// how many bytes at the front of `text` the walk lets go of: the next call
// is handed the text after them. It lets go only of as many as it keeps at
// least, so that moving the rest to the front costs no more than the bytes
// read; after a failure, of all.
//
// Over a whole line at once, the same as taking every token, the maximal
// runs of code points that are not white space, to parse_integer_token in
// turn and appending its value to `numbers`: the first token that does not
// convert stops the walk with its error, and the tokens after it are never
// looked at. However the line is cut into pieces, the values and the
// failure are those of the whole line. Plain tokens are converted in place,
// the others are handed to parse_integer_token itself: the one plain rule
// that the walk falls back to. The splitting has no plain path in the
// program; the tests hold it against the reference splitter of
// tests/reference/.
//
// The walk is one of the kernels of text/forms.hpp; this takes the active
// form's.
[[nodiscard]] std::size_t walk_token_values(TokenWalk& walk, std::string_view text, bool ended, Numbers& numbers);

}  // namespace sum64
