// Layer base/.
// Windows side of the large blocks: large pages need a privilege the
// program does not ask for, and committed pages cost nothing until they are
// touched, so every block comes from the heap.
#include <cstdlib>

#include "base/large_blocks.hpp"

namespace sum64 {

void* grow_block(void* block, std::size_t, std::size_t, std::size_t new_bytes) noexcept {
    return std::realloc(block, new_bytes);
}

std::size_t prepare_for_writing(void*, std::size_t block_bytes, std::size_t, std::size_t) noexcept {
    return block_bytes;
}

void free_block(void* block, std::size_t) noexcept { std::free(block); }

}  // namespace sum64
