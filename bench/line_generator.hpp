// Generated input lines of the kinds users feed the program, shared by the
// micro-benchmarks and the whole-process script's input generator.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sum64::bench {

enum class LineKind {
    long_tokens,   // 19-digit tokens, one space apart
    mixed_tokens,  // 1 to 19 digits, a quarter of them signed, one space apart
    short_tokens,  // one-digit tokens: "7 7 7 ..."
    wide_spaces,   // 1 to 19 digits between U+3000, U+00A0, U+2028 or a tab
};

struct GeneratedLine {
    std::string bytes;  // ends with a line feed
    std::size_t tokens;
};

std::optional<LineKind> line_kind_named(std::string_view name);

// About `size` bytes, the same bytes for the same kind and size. 19-digit
// tokens start with 1..4, so every token is in range and any two sum.
GeneratedLine generate_line(LineKind kind, std::size_t size);

// The tokens of a generated line, as views into it: its tokens are made of
// signs and digits alone, and every other byte is of a separator.
std::vector<std::string_view> token_views(std::string_view bytes);

}  // namespace sum64::bench
