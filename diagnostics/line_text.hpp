// Layer diagnostics/.
// A line of a stack trace, assembled in place: the trace runs while a
// failure is reported and takes no heap memory. A line holds at most its
// capacity and always ends in a line feed; text from debug information is
// made safe before it is added.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sum64 {

class LineText {
public:
    static constexpr std::size_t capacity = 1024;  // the line feed included

    // Cut at the capacity, between characters; once a piece did not fit,
    // nothing more is added.
    void add(std::string_view piece) noexcept;
    // Text from the debug information, made safe first.
    void add_from_debug_file(std::string_view text) noexcept;
    // `text` from the debug information, cut where needed so that `tail`
    // still fits after it, then `tail`.
    void add_from_debug_file_before(std::string_view text, std::string_view tail) noexcept;
    void pad_to(std::size_t column) noexcept;

    std::string_view view() const noexcept { return {bytes_.data(), length_}; }
    std::string_view view_with_line_feed() noexcept;

private:
    static constexpr std::size_t room = capacity - 1;  // the line feed's byte is kept free

    std::array<char, capacity> bytes_;
    std::size_t length_ = 0;
    std::size_t limit_ = room;
    bool cut_ = false;
};

// The line that places a frame: "             at FILE:LINE". A FILE too long
// for the line is cut, never its line number.
LineText position_line(std::string_view file, std::uint32_t line) noexcept;

}  // namespace sum64
