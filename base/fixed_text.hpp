// Layer base/.
// Text that lives as long as the program. Only a constant of static storage,
// a string literal above all, can make one, so a record may keep the view
// without a copy, and a report may write it when memory has run out.
#pragma once

#include <cstddef>
#include <string_view>

namespace sum64 {

class FixedText {
public:
    template <std::size_t size>
    consteval FixedText(const char (&literal)[size]) noexcept : text_(literal, size - 1) {}

    constexpr std::string_view view() const noexcept { return text_; }

private:
    std::string_view text_;
};

}  // namespace sum64
