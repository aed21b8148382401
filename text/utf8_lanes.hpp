// The UTF-8 check of long stretches of bytes, 16 or, with AVX2, 32 side by
// side.
#pragma once

#include <cstddef>
#include <span>

namespace sum64 {

// The fewest bytes that the lanes take.
inline constexpr std::ptrdiff_t utf8_lanes_from = 64;

// Whether the bytes from `begin` to `end`, at least utf8_lanes_from of
// them, a character starting at `begin`, break RFC 3629 anywhere. A sequence
// cut short at the end is no fault: the next bytes may complete it.
// It takes the fastest form of the check that the machine runs.
bool has_utf8_fault(const unsigned char* begin, const unsigned char* end) noexcept;

using Utf8FaultCheck = bool (*)(const unsigned char* begin, const unsigned char* end) noexcept;

// Every form of has_utf8_fault that this machine runs, the one for every
// machine first, so that each can be held against the others.
std::span<const Utf8FaultCheck> utf8_fault_checks() noexcept;

}  // namespace sum64
