// The size that the test probe asks for so that the allocation is refused.
#pragma once

#include <cstddef>

namespace sum64::end_to_end {

// A quarter of a 64-bit address space, beyond any machine's memory. A
// quarter of a 32-bit one could be granted; half of it is more than any
// allocator hands out there.
inline constexpr std::size_t refused_allocation_size = std::size_t{1} << (sizeof(std::size_t) == 8 ? 62 : 31);

}  // namespace sum64::end_to_end
