// Layer base/.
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

// The bytes of the block of `block_bytes` from `written` to `needed` will be
// written next: their pages, and those of a stretch after them, are made
// present at once rather than one fault at a time. The end of what is ready,
// `needed` at least.
std::size_t prepare_for_writing(void* block, std::size_t block_bytes, std::size_t written, std::size_t needed) noexcept;

// Gives back a block of `bytes` from grow_block.
void free_block(void* block, std::size_t bytes) noexcept;

}  // namespace sum64
