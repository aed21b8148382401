// Layer diagnostics/.
#include "diagnostics/line_text.hpp"

#include <algorithm>
#include <array>

#include "base/number_text.hpp"
#include "diagnostics/safe_text.hpp"
#include "text/utf8_sequences.hpp"

namespace sum64 {

void LineText::add(std::string_view piece) noexcept {
    std::size_t size = std::min(limit_ - length_, piece.size());
    // A cut falls between characters, so that a cut line stays UTF-8.
    if (size < piece.size()) size = last_character_start(piece.substr(0, size + 1));
    length_ += piece.copy(bytes_.data() + length_, cut_ ? 0 : size);
    cut_ = cut_ || size < piece.size();
}

void LineText::add_from_debug_file(std::string_view text) noexcept {
    add_safe_text(text, [this](std::string_view piece) { add(piece); });
}

void LineText::add_from_debug_file_before(std::string_view text, std::string_view tail) noexcept {
    limit_ = room - std::min(tail.size(), room - length_);
    add_from_debug_file(text);
    limit_ = room;
    cut_ = false;
    add(tail);
}

void LineText::pad_to(std::size_t column) noexcept {
    while (length_ < column && length_ < limit_) bytes_[length_++] = ' ';
}

std::string_view LineText::view_with_line_feed() noexcept {
    bytes_[length_] = '\n';
    return {bytes_.data(), length_ + 1};
}

LineText position_line(std::string_view file, std::uint32_t line) noexcept {
    const NumberText number = NumberText::decimal(line);
    std::array<char, 24> tail{':'};
    const std::size_t tail_length = 1 + number.view().copy(tail.data() + 1, tail.size() - 1);
    LineText text;
    text.add("             at ");
    text.add_from_debug_file_before(file, {tail.data(), tail_length});
    return text;
}

}  // namespace sum64
