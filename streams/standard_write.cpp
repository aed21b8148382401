// Layer streams/.
#include "streams/standard_write.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "text/utf8_sequences.hpp"

namespace sum64 {
namespace {

constexpr std::uint32_t utf8_code_page = 65001;
constexpr std::size_t console_write_limit = 4096;

// The longest prefix of at most `limit` bytes that does not cut a character;
// bytes that are no UTF-8 at all are left for the conversion to refuse.
std::string_view whole_characters(std::string_view bytes, std::size_t limit) noexcept {
    if (bytes.size() <= limit) return bytes;
    // The character that the byte after the limit belongs to is left whole.
    const std::size_t end = last_character_start(bytes.substr(0, limit + 1));
    return bytes.substr(0, end == 0 ? limit : end);
}

// The number of bytes whose characters fill the first `units` UTF-16 units;
// the bytes are those that the conversion took, so well-formed.
std::size_t bytes_of_units(std::string_view bytes, std::size_t units) noexcept {
    std::size_t offset = 0;
    while (units > 0 && offset < bytes.size()) {
        const std::size_t length = valid_sequence_length(bytes.substr(offset));
        const std::size_t width = length == 4 ? 2 : 1;
        if (length == 0 || width > units) break;
        units -= width;
        offset += length;
    }
    return std::min(offset, bytes.size());
}

// Kept out of line: its 8 KiB of UTF-16 units stay out of the frame of every
// other write, the stack-overflow notice's among them, which has only the
// stack held in reserve for it.
[[nodiscard, gnu::noinline]] std::expected<std::size_t, StreamError> write_console_text(System& system, Handle handle,
                                                                                        std::string_view bytes) {
    const std::string_view taken = whole_characters(bytes, console_write_limit);
    std::array<char16_t, console_write_limit> units;
    const std::size_t count = system.utf8_to_utf16(taken, units);
    if (count == 0) {
        return std::unexpected(
            StreamError::message(StreamErrorKind::InvalidData,
                                 "Windows stdio in console mode does not support writing non-UTF-8 byte sequences"));
    }
    const auto written =
        complete_transfer(system, [&] { return system.write_console(handle, std::span(units.data(), count)); });
    if (!written) return std::unexpected(StreamError::os(written.error()));
    return bytes_of_units(taken, *written);
}

}  // namespace

std::expected<std::size_t, StreamError> write_standard_handle(System& system, StandardStream stream,
                                                              std::string_view bytes) {
    if (bytes.empty()) return 0;
    const auto handle = system.standard_handle(stream);
    if (!handle) return std::unexpected(StreamError::os(handle.error()));
    if (system.is_console(*handle) && system.console_output_code_page() != utf8_code_page) {
        return write_console_text(system, *handle, bytes);
    }
    const auto written = complete_transfer(system, [&] { return system.write_bytes(*handle, bytes); });
    if (!written) return std::unexpected(StreamError::os(written.error()));
    return *written;
}

std::expected<void, StreamError> write_to_standard_error(System& system, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto written = write_standard_handle(system, StandardStream::error, bytes);
        if (!written) return std::unexpected(written.error());
        if (*written == 0) {
            return std::unexpected(StreamError::message(StreamErrorKind::WriteZero, "failed to write whole buffer"));
        }
        bytes.remove_prefix(*written);
    }
    return {};
}

}  // namespace sum64
