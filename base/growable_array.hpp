// Layer base/.
// A growable array of plain values: large blocks move by remapping rather
// than copying, and capacity that is never written is never touched, but for
// the rest of a large page at the write front. Backs `input_line` and
// `numbers`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "base/allocation_failure.hpp"
#include "base/fatal_failure.hpp"
#include "base/large_blocks.hpp"

namespace sum64 {

template <class T>
    requires std::is_trivially_copyable_v<T>
class GrowableArray {
public:
    GrowableArray() noexcept = default;
    GrowableArray(const GrowableArray&) = delete;
    GrowableArray& operator=(const GrowableArray&) = delete;
    ~GrowableArray() { free_block(items_, capacity_ * sizeof(T)); }

    std::size_t size() const noexcept { return size_; }
    const T* data() const noexcept { return items_; }
    const T& operator[](std::size_t index) const noexcept { return items_[index]; }

    void append(std::span<const T> more) {
        if (more.empty()) return;
        if (ready_ - size_ < more.size()) prepare(more.size());
        std::memcpy(items_ + size_, more.data(), more.size_bytes());
        size_ += more.size();
    }

    // Room for at least `count` more items past the end, to be written in
    // place and then taken in with `extend`. The pages of the room are made
    // present, so `count` is what is about to be written, not a guess.
    T* spare(std::size_t count) {
        if (ready_ - size_ < count) prepare(count);
        return items_ + size_;
    }
    void extend(std::size_t count) noexcept { size_ += count; }
    // How many items fit before the array must grow.
    std::size_t room() const noexcept { return capacity_ - size_; }

    void truncate(std::size_t size) noexcept {
        if (size < size_) size_ = size;
    }

    // Removes `count` items from `from` on; those after them move down.
    void erase(std::size_t from, std::size_t count) noexcept {
        const std::size_t after = size_ - from - count;
        if (after != 0 && count != 0) std::memmove(items_ + from, items_ + from + count, after * sizeof(T));
        size_ -= count;
    }

private:
    // Sizes beyond the largest signed size cannot even be asked for.
    static constexpr std::size_t max_items = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(T);

    // The next `extra` items, and up to a stretch beyond them, are made ready
    // to be written, the block grown first when it must.
    void prepare(std::size_t extra) {
        if (capacity_ - size_ < extra) grow(extra);
        ready_ = prepare_for_writing(items_, capacity_ * sizeof(T), size_ * sizeof(T), (size_ + extra) * sizeof(T)) /
                 sizeof(T);
    }

    void grow(std::size_t extra) {
        if (extra > max_items - size_) {
            raise_fatal(FatalFailure::fixed("capacity overflow", SourcePosition::current()));
        }
        const std::size_t needed = size_ + extra;
        std::size_t capacity = capacity_ > max_items / 2 ? max_items : capacity_ * 2;
        if (capacity < needed) capacity = needed;
        if (capacity < minimum_items) capacity = minimum_items;
        void* grown = grow_block(items_, capacity_ * sizeof(T), size_ * sizeof(T), capacity * sizeof(T));
        if (grown == nullptr) report_allocation_failure(capacity * sizeof(T));
        items_ = static_cast<T*>(grown);
        capacity_ = capacity;
    }

    static constexpr std::size_t minimum_items = 64 / sizeof(T);

    T* items_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t ready_ = 0;  // the end of the room made ready to be written, at most the capacity
};

using TextBuffer = GrowableArray<char>;

}  // namespace sum64
