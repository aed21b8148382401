// Layer streams/.
#include "streams/standard_output.hpp"

#include <cstring>

#include "streams/standard_write.hpp"

namespace sum64 {
namespace {

// Repeats single writes until every byte is taken; the number taken before an
// error. A missing or invalid standard output takes everything silently.
[[nodiscard]] std::expected<void, StreamError> hand_over(System& system, std::string_view bytes, std::size_t& taken) {
    taken = 0;
    while (taken < bytes.size()) {
        const auto written = write_standard_handle(system, StandardStream::output, bytes.substr(taken));
        if (!written) {
            if (written.error().is_os_error(invalid_handle_error)) {
                taken = bytes.size();
                break;
            }
            return std::unexpected(written.error());
        }
        if (*written == 0) {
            return std::unexpected(
                StreamError::message(StreamErrorKind::WriteZero, "failed to write the buffered data"));
        }
        taken += *written;
    }
    return {};
}

}  // namespace

std::expected<void, StreamError> StandardOutputWriter::print(System& system,
                                                             std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) {
        if (auto printed = print_piece(system, piece); !printed) return printed;
    }
    return {};
}

void StandardOutputWriter::finish(System& system) {
    (void)hand_over_collected(system);
    collected_ = 0;
    finished_ = true;
}

std::expected<void, StreamError> StandardOutputWriter::print_piece(System& system, std::string_view piece) {
    if (finished_) {
        std::size_t taken;
        return hand_over(system, piece, taken);
    }
    const std::size_t last_line_feed = piece.rfind('\n');
    if (last_line_feed == std::string_view::npos) return collect(system, piece);

    const std::string_view lines = piece.substr(0, last_line_feed + 1);
    if (collected_ + lines.size() <= buffer_size) {
        // Behind the bytes collected before it, in one handing over.
        std::memcpy(buffer_ + collected_, lines.data(), lines.size());
        collected_ += lines.size();
        if (auto handed = hand_over_collected(system); !handed) return handed;
    } else {
        if (auto handed = hand_over_collected(system); !handed) return handed;
        std::size_t taken;
        if (auto handed = hand_over(system, lines, taken); !handed) return handed;
    }
    return collect(system, piece.substr(last_line_feed + 1));
}

std::expected<void, StreamError> StandardOutputWriter::collect(System& system, std::string_view bytes) {
    if (bytes.empty()) return {};
    if (collected_ + bytes.size() > buffer_size) {
        if (auto handed = hand_over_collected(system); !handed) return handed;
        if (bytes.size() >= buffer_size) {
            std::size_t taken;
            return hand_over(system, bytes, taken);
        }
    }
    std::memcpy(buffer_ + collected_, bytes.data(), bytes.size());
    collected_ += bytes.size();
    return {};
}

std::expected<void, StreamError> StandardOutputWriter::hand_over_collected(System& system) {
    std::size_t taken;
    auto handed = hand_over(system, std::string_view(buffer_, collected_), taken);
    // What was not taken stays collected, at the front.
    std::memmove(buffer_, buffer_ + taken, collected_ - taken);
    collected_ -= taken;
    return handed;
}

}  // namespace sum64
