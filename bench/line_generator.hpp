// Generated input lines of the kinds users feed the program, shared by the
// micro-benchmarks and the whole-process scripts' input generator.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sum64::bench {

enum class LineKind {
    mixed_tokens,  // "mixed": 1 to 19 digits, length uniform, 1 in 8 negative, one space after each
    wide_spaces,   // "wide": the same tokens, each followed by a run of 1 to 3 white-space characters
    long_tokens,   // "19-digit": 19-digit tokens below 2^63, one space after each
    short_tokens,  // "one-digit": "D " pairs, D a digit
};

struct GeneratedLine {
    std::string bytes;  // ends with a line feed
    std::size_t tokens;
};

// The kinds by the names the scripts give them: mixed, wide, 19-digit,
// one-digit.
std::optional<LineKind> line_kind_named(std::string_view name);

// A token and its separators at a time, as long as the pair fits in `size`
// bytes, then the line feed: 100000000 bytes of the one-digit kind are 50
// million pairs. The same kind gives the same bytes for every size, so a
// shorter line is a head of a longer one cut after a separator. The first
// two tokens are below 2^62 in magnitude, so that they always sum.
GeneratedLine generate_line(LineKind kind, std::size_t size);

// The tokens of a generated line, as views into it: its tokens are made of
// signs and digits alone, and every other byte is of a separator.
std::vector<std::string_view> token_views(std::string_view bytes);

}  // namespace sum64::bench
