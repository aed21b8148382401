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

// Where the first line goes as it is read: its bytes to `text`, and each
// piece, as soon as it is read and checked, while it is in the cache, to
// `take`, which may have the bytes it is done with dropped.
class InputLine {
public:
    TextBuffer text;

    // `appended`: what the read has appended to `text` and not yet dropped;
    // `ended`: the line is all there and well-formed, and no more calls
    // come. Until then, a call comes after each piece while the line can
    // still be well-formed. Returns how many bytes at the front of
    // `appended` are dropped from `text`.
    virtual std::size_t take(std::string_view appended, bool ended) = 0;

protected:
    InputLine() = default;
    ~InputLine() = default;
};

class StandardInputReader {
public:
    // Room for the UTF-8 form of a full console read, 3 bytes a unit.
    static constexpr std::size_t buffer_size = 12288;
    static constexpr std::size_t console_units = buffer_size / 3;

    // Leaves the two buffers unwritten, as they are filled before they are
    // read: a defaulted constructor would let every start zero 20 KB.
    StandardInputReader() noexcept {}

    // Appends the input up to and including its first line feed, or to its
    // end, to the line's text, handing it on as it comes; the number of
    // bytes appended, those dropped included. On a UTF-8 failure the text is
    // cut back to its length at the call.
    [[nodiscard]] std::expected<std::size_t, StreamError> read_line(System& system, InputLine& line);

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
