// Layer text/.
#include "text/tokens.hpp"

#include "text/white_space_bits.hpp"

namespace sum64 {
namespace {

// The bytes of the white-space code point at the front of `text`, or 0
// when a token character is there. A byte of a token character is never
// the first of a white space: every byte after a lead is 80..BF.
std::size_t white_space_at(std::string_view text) noexcept {
    const auto begin = reinterpret_cast<const unsigned char*>(text.data());
    return white_space_length(begin, begin + text.size());
}

}  // namespace

void TokenIterator::advance() noexcept {
    while (!rest_.empty()) {
        const std::size_t white = white_space_at(rest_);
        if (white == 0) break;
        rest_.remove_prefix(white);
    }
    std::size_t length = 0;
    while (length < rest_.size() && white_space_at(rest_.substr(length)) == 0) ++length;
    token_ = rest_.substr(0, length);
    rest_.remove_prefix(length);
}

}  // namespace sum64
