#include "streams/standard_input.hpp"

#include <cstring>
#include <optional>

#include "streams/standard_write.hpp"
#include "streams/utf8.hpp"

namespace sum64 {
namespace {

constexpr OsErrorCode console_read_aborted = 995;  // ERROR_OPERATION_ABORTED
constexpr char16_t ctrl_z = 0x1A;

bool is_high_surrogate(char16_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

std::expected<std::size_t, StreamError> StandardInputReader::read_line(System& system, TextBuffer& line) {
    const std::size_t start = line.size();
    std::size_t count = 0;
    std::optional<StreamError> failure;
    // Each piece is checked while it is in the buffer; the check carries a
    // character split between refills over to the next piece.
    Utf8Check check;
    for (;;) {
        if (position_ == filled_) {
            const auto refilled = refill(system);
            // A missing or invalid handle reads as the end of input.
            if (!refilled && !refilled.error().is_os_error(invalid_handle_error)) {
                failure = refilled.error();
                break;
            }
        }
        const char* const available = buffer_ + position_;
        const std::size_t length = filled_ - position_;
        const void* const line_feed = std::memchr(available, '\n', length);
        const std::size_t taken =
            line_feed ? static_cast<std::size_t>(static_cast<const char*>(line_feed) - available) + 1 : length;
        line.append(std::span(available, taken));
        check.add(std::string_view(available, taken));
        count += taken;
        position_ += taken;
        if (line_feed || taken == 0) break;
    }
    // This read appends no more: the rest of the line's last large page is
    // not kept while the numbers grow.
    line.release_unwritten_pages();
    // The verdict is on everything this call appended, across refills.
    if (!check.well_formed()) {
        line.truncate(start);
        if (failure) return std::unexpected(*failure);
        return std::unexpected(
            StreamError::message(StreamErrorKind::InvalidData, "stream did not contain valid UTF-8"));
    }
    if (failure) return std::unexpected(*failure);
    return count;
}

std::expected<std::size_t, StreamError> StandardInputReader::refill(System& system) {
    position_ = 0;
    filled_ = 0;
    const auto handle = system.standard_handle(StandardStream::input);
    if (!handle) return std::unexpected(StreamError::os(handle.error()));
    if (!system.is_console(*handle)) {
        const auto read = read_handle_bytes(system, *handle);
        if (read) filled_ = *read;
        return read;
    }
    const auto units = read_console_units(system, *handle);
    if (!units || *units == 0) return units;
    const std::size_t bytes = system.utf16_to_utf8(std::span(units_, *units), buffer_);
    if (bytes == 0) {
        return std::unexpected(StreamError::message(
            StreamErrorKind::InvalidData,
            "Windows stdin in console mode does not support non-UTF-16 input; encountered unpaired surrogate"));
    }
    filled_ = bytes;
    return bytes;
}

std::expected<std::size_t, StreamError> StandardInputReader::read_handle_bytes(System& system, Handle handle) {
    const auto read = complete_transfer(system, [&] { return system.read_bytes(handle, buffer_); });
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
