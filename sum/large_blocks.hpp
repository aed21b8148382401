// The blocks behind the growable arrays: small ones from the heap, large ones
// where the system can back them with large pages and move them without
// copying. A leaf.
#pragma once

#include <cstddef>

namespace sum64 {

// The block of `old_bytes` (none: a null block and 0) grown to `new_bytes`,
// of which the first `kept_bytes` are kept; null when the system refuses, and
// the old block is then untouched. Capacity that is never written is never
// touched.
void* grow_block(void* block, std::size_t old_bytes, std::size_t kept_bytes, std::size_t new_bytes) noexcept;

// Gives back a block of `bytes` from grow_block.
void free_block(void* block, std::size_t bytes) noexcept;

// Nothing will be written to these bytes soon: the whole pages among them
// go back to the system, and come back zeroed if they are written later.
void release_pages(void* first, std::size_t bytes) noexcept;

}  // namespace sum64
