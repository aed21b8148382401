// Layer streams/.
#include "streams/standard_input.hpp"

#include <cstring>
#include <optional>

#include "streams/standard_write.hpp"
#include "text/utf8.hpp"

namespace sum64 {
namespace {

constexpr OsErrorCode console_read_aborted = 995;  // ERROR_OPERATION_ABORTED
constexpr char16_t ctrl_z = 0x1A;

bool is_high_surrogate(char16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }

// The length of the piece up to and including its first line feed, or all
// of it.
std::size_t through_line_feed(std::string_view piece) noexcept {
    const void* const line_feed = std::memchr(piece.data(), '\n', piece.size());
    return line_feed ? static_cast<std::size_t>(static_cast<const char*>(line_feed) - piece.data()) + 1 : piece.size();
}

}  // namespace

std::expected<std::size_t, StreamError> StandardInputReader::read_line(System& system, InputLine& input_line) {
    TextBuffer& line = input_line.text;
    const std::size_t start = line.size();
    std::size_t count = 0;
    std::optional<StreamError> failure;
    // Each piece is checked while it is in the cache; the check carries a
    // character split between refills over to the next piece.
    Utf8Check check;
    for (;;) {
        std::string_view piece(buffer_ + position_, filled_ - position_);
        if (piece.empty()) {
            const auto refilled = refill(system, line);
            // A missing or invalid handle reads as the end of input.
            if (!refilled && !refilled.error().is_os_error(invalid_handle_error)) {
                failure = refilled.error();
                break;
            }
            if (!refilled || refilled->empty()) break;
            piece = *refilled;
        }
        const std::size_t taken = through_line_feed(piece);
        check.add(piece.substr(0, taken));
        count += taken;
        if (piece.data() == buffer_ + position_) {
            line.append(std::span(piece.data(), taken));
            position_ += taken;
        } else {
            // The refill went straight into the line's spare room; what
            // follows its line feed goes where a refill of the buffer would
            // have left it.
            line.extend(taken);
            std::memcpy(buffer_ + taken, piece.data() + taken, piece.size() - taken);
            position_ = taken;
            filled_ = piece.size();
        }
        if (piece[taken - 1] == '\n') break;
        // A line that can no longer be well-formed is not looked at: its
        // verdict is the failure, whatever its tokens.
        if (!check.failed()) {
            line.erase(start, input_line.take(std::string_view(line.data() + start, line.size() - start), false));
        }
    }
    // The verdict is on everything this call appended, across refills.
    if (!check.well_formed()) {
        line.truncate(start);
        if (failure) return std::unexpected(*failure);
        return std::unexpected(
            StreamError::message(StreamErrorKind::InvalidData, "stream did not contain valid UTF-8"));
    }
    if (failure) return std::unexpected(*failure);
    line.erase(start, input_line.take(std::string_view(line.data() + start, line.size() - start), true));
    return count;
}

std::expected<std::string_view, StreamError> StandardInputReader::refill(System& system, TextBuffer& line) {
    position_ = 0;
    filled_ = 0;
    const auto handle = system.standard_handle(StandardStream::input);
    if (!handle) return std::unexpected(StreamError::os(handle.error()));
    if (!system.is_console(*handle)) {
        // Straight into the line's spare room: no copy through the buffer.
        char* const into = line.spare(buffer_size);
        const auto read = read_handle_bytes(system, *handle, std::span(into, buffer_size));
        if (!read) return std::unexpected(read.error());
        return std::string_view(into, *read);
    }
    const auto units = read_console_units(system, *handle);
    if (!units) return std::unexpected(units.error());
    if (*units == 0) return std::string_view();
    const std::size_t bytes = system.utf16_to_utf8(std::span(units_, *units), buffer_);
    if (bytes == 0) {
        return std::unexpected(StreamError::message(
            StreamErrorKind::InvalidData,
            "Windows stdin in console mode does not support non-UTF-16 input; encountered unpaired surrogate"));
    }
    filled_ = bytes;
    return std::string_view(buffer_, bytes);
}

std::expected<std::size_t, StreamError> StandardInputReader::read_handle_bytes(System& system, Handle handle,
                                                                               std::span<char> into) {
    const auto read = complete_transfer(system, [&] { return system.read_bytes(handle, into); });
    if (read) return *read;
    // A pipe whose writer has gone reads as ended.
    if (os_error_kind(read.error()) == StreamErrorKind::BrokenPipe) return 0;
    return std::unexpected(StreamError::os(read.error()));
}

std::expected<std::size_t, StreamError> StandardInputReader::read_console_units(System& system, Handle handle) {
    std::size_t first = 0;
    if (pending_surrogate_ != 0) {
        units_[0] = pending_surrogate_;
        pending_surrogate_ = 0;
        first = 1;
    }
    ConsoleRead read;
    do {
        read = system.read_console(handle, std::span(units_ + first, console_units - first));
        if (!read.succeeded) return std::unexpected(StreamError::os(read.last_error));
    } while (read.units == 0 && read.last_error == console_read_aborted);

    std::size_t total = first + read.units;
    // Ctrl-Z as the key that ended the read only wakes it up.
    if (read.units > 0 && units_[total - 1] == ctrl_z) --total;
    if (total > 0 && is_high_surrogate(units_[total - 1])) {
        pending_surrogate_ = units_[total - 1];
        --total;
    }
    return total;
}

}  // namespace sum64
