// Layer text/.
// The UTF-8 kernel of the forms (text/generic/utf8_fault.hpp), as the
// program calls it: the active form's, which text/forms.cpp chooses. A
// leaf: it includes nothing of ours, so the plain check includes nothing of
// the walk.
#pragma once

#include <cstddef>

namespace sum64 {

// The fewest bytes that has_utf8_fault takes.
inline constexpr std::ptrdiff_t utf8_lanes_from = 64;

// Whether the bytes from `begin` to `end`, at least utf8_lanes_from of them,
// a character starting at `begin`, break RFC 3629 anywhere. A sequence cut
// short at the end is no fault: the next bytes may complete it.
using Utf8FaultKernel = bool (*)(const unsigned char* begin, const unsigned char* end) noexcept;

// The kernel of the active form.
bool has_utf8_fault(const unsigned char* begin, const unsigned char* end) noexcept;

}  // namespace sum64
