// POSIX side of the large blocks: transparent huge pages, asked for by
// madvise where the kernel leaves them to the program.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "sum/large_blocks.hpp"

namespace sum64 {
namespace {

// Below two huge pages the faults saved do not pay for the call.
constexpr std::size_t smallest_large_block = 4 << 20;

std::uintptr_t page_size() noexcept {
    static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

void prefer_large_pages(void* block, std::size_t bytes) noexcept {
    if (bytes < smallest_large_block) return;
    // Advice on part of a mapping splits it in two, and the C library can
    // then no longer remap the block when it grows, but copies it. So the
    // advice covers the block's whole mapping: from the page that holds the
    // block's header to the end of its usable bytes.
    const auto start = reinterpret_cast<std::uintptr_t>(block) & ~(page_size() - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(block) + ::malloc_usable_size(block);
    // Only advice: a kernel without huge pages leaves the block as it is.
    (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void release_pages(void* first, std::size_t bytes) noexcept {
    const auto start = reinterpret_cast<std::uintptr_t>(first);
    const std::uintptr_t aligned_start = (start + page_size() - 1) & ~(page_size() - 1);
    const std::uintptr_t aligned_end = (start + bytes) & ~(page_size() - 1);
    if (aligned_end <= aligned_start) return;
    (void)::madvise(reinterpret_cast<void*>(aligned_start), aligned_end - aligned_start, MADV_DONTNEED);
}

}  // namespace sum64
