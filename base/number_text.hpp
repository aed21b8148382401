// Layer base/.
// The digits of a number, held in place: the last-resort notices and the
// stack trace write numbers without taking heap memory.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace sum64 {

class NumberText {
public:
    static NumberText decimal(std::uint64_t value) noexcept { return NumberText(value, 10); }
    // Lower-case hexadecimal digits, zero-filled to `width`.
    static NumberText hexadecimal(std::uint64_t value, std::size_t width = 0) noexcept {
        NumberText text(value, 16);
        if (text.length_ < width && width <= text.digits_.size()) {
            const std::size_t fill = width - text.length_;
            for (std::size_t i = text.length_; i-- > 0;) text.digits_[i + fill] = text.digits_[i];
            for (std::size_t i = 0; i < fill; ++i) text.digits_[i] = '0';
            text.length_ = width;
        }
        return text;
    }

    std::string_view view() const noexcept { return {digits_.data(), length_}; }

private:
    NumberText(std::uint64_t value, int base) noexcept
        : length_(static_cast<std::size_t>(
              std::to_chars(digits_.data(), digits_.data() + digits_.size(), value, base).ptr - digits_.data())) {}

    std::array<char, 20> digits_{};
    std::size_t length_;
};

}  // namespace sum64
