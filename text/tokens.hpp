// Splitting the input line into tokens: the maximal runs of code points that
// are not white space. Tokens are views into the line, made one at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace sum64 {

class TokenIterator {
public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;

    TokenIterator() = default;
    explicit TokenIterator(std::string_view line) noexcept;

    std::string_view operator*() const noexcept { return token_; }
    TokenIterator& operator++() noexcept {
        advance();
        return *this;
    }
    void operator++(int) noexcept { advance(); }
    bool operator==(std::default_sentinel_t) const noexcept { return token_.empty(); }

private:

    // Most tokens start and end inside the block at hand.
    void advance() noexcept {
        const std::uint64_t starts = unseen_ & ~white_;
        if (starts != 0) {
            const int start = std::countr_zero(starts);
            const std::uint64_t stops = white_ & (~std::uint64_t{0} << start);
            if (stops != 0) {
                const int stop = std::countr_zero(stops);
                token_ = std::string_view(block_ + start, static_cast<std::size_t>(stop - start));
                unseen_ = ~std::uint64_t{0} << stop;
                return;
            }
        }
        advance_across_blocks();
    }
    void advance_across_blocks() noexcept;
    void load_block() noexcept;

    // The line is read in blocks of 64 bytes; bit i of a mask stands for
    // byte block_[i]. Bytes past the line's end count as white space.
    const char* block_ = nullptr;
    const char* end_ = nullptr;
    std::uint64_t white_ = 0;    // bytes of white-space code points
    std::uint64_t unseen_ = 0;   // bytes after the last token yielded
    std::uint64_t carried_ = 0;  // bytes of the next block in a code point begun in this one
    std::string_view token_;
};

class TokenRange {
public:
    explicit TokenRange(std::string_view line) noexcept : line_(line) {}
    TokenIterator begin() const noexcept { return TokenIterator(line_); }
    std::default_sentinel_t end() const noexcept { return {}; }

private:
    std::string_view line_;
};

// Yields the tokens of the line from left to right; copies nothing.
inline TokenRange split_tokens(std::string_view line) noexcept { return TokenRange(line); }

}  // namespace sum64
