// Layer text/.
// The one white-space set of the program: the 25 code points of the Unicode
// White_Space property. A leaf: it includes nothing of ours, so both the token
// rules and the stream layer (which trims system texts) can use it.
#pragma once

namespace sum64 {

bool is_white_space(char32_t code_point) noexcept;

}  // namespace sum64
