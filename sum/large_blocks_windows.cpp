// Windows side of the large blocks: large pages need a privilege the
// program does not ask for, and committed pages cost nothing until they are
// touched, so both requests are left to the heap.
#include "sum/large_blocks.hpp"

namespace sum64 {

void prefer_large_pages(void*, std::size_t) noexcept {}

void release_pages(void*, std::size_t) noexcept {}

}  // namespace sum64
