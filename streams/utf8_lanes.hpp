// The UTF-8 check of long stretches of bytes, sixteen side by side. A leaf:
// it includes nothing of ours.
#pragma once

#include <cstddef>

namespace sum64 {

// The fewest bytes that the lanes take.
inline constexpr std::ptrdiff_t utf8_lanes_from = 64;

// Whether the bytes from `begin` to `end`, at least utf8_lanes_from of
// them, a character starting at `begin`, break RFC 3629 anywhere. A sequence
// cut short at the end is no fault: the next bytes may complete it.
bool has_utf8_fault(const unsigned char* begin, const unsigned char* end) noexcept;

}  // namespace sum64
