// How the system backs the large blocks of the growable arrays. A leaf.
#pragma once

#include <cstddef>

namespace sum64 {

// The block is filled from its front: where the system has large pages, it
// may back the block with them, trading a few unwritten bytes at the write
// front for far fewer page faults.
void prefer_large_pages(void* block, std::size_t bytes) noexcept;

// Nothing will be written to these bytes soon: the whole pages among them
// go back to the system, and come back zeroed if they are written later.
void release_pages(void* first, std::size_t bytes) noexcept;

}  // namespace sum64
