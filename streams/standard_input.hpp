// Layer streams/.
// The reader of standard input: the first line, checked as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "base/growable_array.hpp"
#include "streams/stream_error.hpp"
#include "streams/system.hpp"

namespace sum64 {

class StandardInputReader {
public:
    // Room for the UTF-8 form of a full console read, 3 bytes a unit.
    static constexpr std::size_t buffer_size = 12288;
    static constexpr std::size_t console_units = buffer_size / 3;

    // Leaves the two buffers unwritten, as they are filled before they are
    // read: a defaulted constructor would let every start zero 20 KB.
    StandardInputReader() noexcept {}

    // Appends the input up to and including its first line feed, or to its
    // end; the number of bytes appended. On a UTF-8 failure the line is cut
    // back to its length at the call.
    [[nodiscard]] std::expected<std::size_t, StreamError> read_line(System& system, TextBuffer& line);

private:
    // The bytes of one refill: in the line's spare room for a file or pipe,
    // in the buffer for a console.
    [[nodiscard]] std::expected<std::string_view, StreamError> refill(System& system, TextBuffer& line);
    [[nodiscard]] std::expected<std::size_t, StreamError> read_handle_bytes(System& system, Handle handle,
                                                                            std::span<char> into);
    [[nodiscard]] std::expected<std::size_t, StreamError> read_console_units(System& system, Handle handle);

    char buffer_[buffer_size];
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    char16_t pending_surrogate_ = 0;  // a high surrogate that ended the last console read
    char16_t units_[console_units];
};

}  // namespace sum64
