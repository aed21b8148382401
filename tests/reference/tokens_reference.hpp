// A second splitter for tests: decode the line, judge each code point against
// the listed 25, then trim, cut and drop the empty pieces, step by step.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sum64::reference {

bool is_white_space(char32_t code_point);

// The line must be well-formed UTF-8.
std::vector<std::string_view> split_tokens(std::string_view line);

// Arbitrary bytes made well-formed: every byte that does not begin a
// well-formed sequence is dropped.
std::string well_formed_part(std::string_view bytes);

}  // namespace sum64::reference
