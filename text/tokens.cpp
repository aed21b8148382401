#include "text/tokens.hpp"

#include "text/white_space_bits.hpp"

namespace sum64 {

TokenIterator::TokenIterator(std::string_view line) noexcept : block_(line.data()), end_(line.data() + line.size()) {
    load_block();
    advance();
}

void TokenIterator::load_block() noexcept {
    white_ = white_space_bits(block_, end_, carried_);
    unseen_ = ~std::uint64_t{0};
}

void TokenIterator::advance_across_blocks() noexcept {
    const auto next_block = [this] {
        if (static_cast<std::size_t>(end_ - block_) <= bytes_per_block) return false;
        block_ += bytes_per_block;
        load_block();
        return true;
    };
    std::uint64_t starts = unseen_ & ~white_;
    while (starts == 0) {
        if (!next_block()) {
            token_ = {};
            unseen_ = 0;
            return;
        }
        starts = ~white_;
    }
    const int start = std::countr_zero(starts);
    const char* const token_start = block_ + start;
    std::uint64_t stops = white_ & (~std::uint64_t{0} << start);
    while (stops == 0) {
        if (!next_block()) {
            // The token runs to the line's end, which is also the block's.
            token_ = std::string_view(token_start, static_cast<std::size_t>(end_ - token_start));
            unseen_ = 0;
            return;
        }
        stops = white_;
    }
    const int stop = std::countr_zero(stops);
    token_ = std::string_view(token_start, static_cast<std::size_t>(block_ + stop - token_start));
    unseen_ = ~std::uint64_t{0} << stop;
}

}  // namespace sum64
