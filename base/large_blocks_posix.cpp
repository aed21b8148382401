// Layer base/.
// POSIX side of the large blocks: a large block is a mapping of its own that
// starts on a large page, with transparent huge pages asked for by madvise
// where the kernel leaves them to the program. It grows by mremap, in place
// or to another aligned address, so its large pages move whole: the C
// library's realloc moves a block to an address the kernel picks, and the
// kernel then splits every large page of it into small ones. The calls that
// only Linux has each sit in one function below, with a plain POSIX way for
// systems without them.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/large_blocks.hpp"

namespace sum64 {
namespace {

constexpr std::size_t large_page = 2 << 20;
// Smaller blocks stay in the heap, where a start-up with a short line makes
// no system call for them. From the size at which the C library would map a
// block of its own: its mapped blocks would, once freed, raise the size below
// which it keeps freed memory, and a megabyte left behind in the heap when
// the numbers move to a mapping would count against the memory of the run.
constexpr std::size_t smallest_mapped_block = 128 << 10;
// Pages are made present a large page at a time: the most that a huge page
// would have made resident at the write front anyway.
constexpr std::size_t ready_stretch = large_page;

// Cleared when the kernel does not know the request that makes pages
// present ahead of the writes.
bool populate_known = true;

bool is_mapped(std::size_t bytes) noexcept { return bytes >= smallest_mapped_block; }

// The C library keeps it from start-up: no look-up and no guard per call.
std::uintptr_t page_size() noexcept { return static_cast<std::uintptr_t>(::getpagesize()); }

std::size_t mapped_length(std::size_t bytes) noexcept { return (bytes + page_size() - 1) & ~(page_size() - 1); }

// A fresh mapping of `length` bytes on a large-page boundary, without
// advice; null when refused.
void* map_on_large_page(std::size_t length) noexcept {
    void* const wide = ::mmap(nullptr, length + large_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (wide == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(wide);
    const std::uintptr_t aligned = (start + large_page - 1) & ~(large_page - 1);
    if (aligned > start) ::munmap(wide, aligned - start);
    if (const std::uintptr_t tail = start + large_page - aligned; tail > 0) {
        ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    }
    return reinterpret_cast<void*>(aligned);
}

// Only advice: a kernel without huge pages leaves the block as it is.
void ask_for_huge_pages(void* block, std::size_t length) noexcept {
#ifdef MADV_HUGEPAGE
    (void)::madvise(block, length, MADV_HUGEPAGE);
#else
    (void)block;
    (void)length;
#endif
}

// A new block. One smaller than a large page has small pages whatever the
// advice, and keeps its alignment when it grows into large ones.
void* map_block(std::size_t length) noexcept {
    void* const block = map_on_large_page(length);
    if (block != nullptr) ask_for_huge_pages(block, length);
    return block;
}

bool grow_in_place(void* block, std::size_t old_length, std::size_t new_length) noexcept {
#ifdef MREMAP_MAYMOVE
    return ::mremap(block, old_length, new_length, 0) != MAP_FAILED;
#else
    (void)block;
    (void)old_length;
    (void)new_length;
    return false;
#endif
}

// Moves the block's pages onto the fresh mapping `target`, which the move
// replaces; the pages keep the block's advice.
bool move_mapping(void* block, std::size_t old_length, void* target, std::size_t new_length) noexcept {
#ifdef MREMAP_MAYMOVE
    return ::mremap(block, old_length, new_length, MREMAP_MAYMOVE | MREMAP_FIXED, target) != MAP_FAILED;
#else
    std::memcpy(target, block, old_length);
    ask_for_huge_pages(target, new_length);
    ::munmap(block, old_length);
    return true;
#endif
}

void* grow_mapping(void* block, std::size_t old_length, std::size_t new_length) noexcept {
    if (grow_in_place(block, old_length, new_length)) return block;
    void* const target = map_on_large_page(new_length);
    if (target == nullptr) return nullptr;
    if (!move_mapping(block, old_length, target, new_length)) {
        ::munmap(target, new_length);
        return nullptr;
    }
    return target;
}

// Makes the pages of the stretch present before they are written, in one
// request; false when the kernel does not know the request (before Linux
// 5.14, and on other systems), and the pages come one fault at a time.
// Any other refusal leaves them to come so this time only.
bool make_present(void* from, std::size_t length) noexcept {
#ifdef MADV_POPULATE_WRITE
    return ::madvise(from, length, MADV_POPULATE_WRITE) == 0 || errno != EINVAL;
#else
    (void)from;
    (void)length;
    return false;
#endif
}

}  // namespace

void* grow_block(void* block, std::size_t old_bytes, std::size_t kept_bytes, std::size_t new_bytes) noexcept {
    if (!is_mapped(new_bytes)) return std::realloc(block, new_bytes);
    if (is_mapped(old_bytes)) {
        const std::size_t old_length = mapped_length(old_bytes);
        const std::size_t new_length = mapped_length(new_bytes);
        return new_length == old_length ? block : grow_mapping(block, old_length, new_length);
    }
    void* const mapped = map_block(mapped_length(new_bytes));
    if (mapped == nullptr) return nullptr;
    if (kept_bytes > 0) std::memcpy(mapped, block, kept_bytes);
    std::free(block);
    return mapped;
}

std::size_t prepare_for_writing(void* block, std::size_t block_bytes, std::size_t written,
                                std::size_t needed) noexcept {
    if (!is_mapped(block_bytes) || !populate_known) return block_bytes;
    // The block starts on a large page, so the stretch ends on one, or at
    // the end of a block smaller than a stretch.
    const std::size_t end = std::min((needed + ready_stretch - 1) & ~(ready_stretch - 1), block_bytes);
    const auto base = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t from = (base + written) & ~(page_size() - 1);
    const std::uintptr_t to = (base + end + page_size() - 1) & ~(page_size() - 1);
    if (!make_present(reinterpret_cast<void*>(from), to - from)) populate_known = false;
    return end;
}

void free_block(void* block, std::size_t bytes) noexcept {
    if (is_mapped(bytes)) {
        ::munmap(block, mapped_length(bytes));
    } else {
        std::free(block);
    }
}

}  // namespace sum64
