// Layer streams/.
// The line-buffered writer of standard output.
#pragma once

#include <cstddef>
#include <expected>
#include <initializer_list>
#include <string_view>

#include "streams/stream_error.hpp"
#include "streams/system.hpp"

namespace sum64 {

class StandardOutputWriter {
public:
    static constexpr std::size_t buffer_size = 1024;

    // Leaves the buffer unwritten, as only what is collected is read: a
    // defaulted constructor would let the first print zero 1 KB.
    StandardOutputWriter() noexcept {}

    // Collects the pieces and hands everything up to the last line feed to
    // the system; the first error of the pieces, and those after it are left.
    [[nodiscard]] std::expected<void, StreamError> print(System& system,
                                                         std::initializer_list<std::string_view> pieces);
    // Hands over what is still collected, once, ignoring errors; from then on
    // prints go straight to the system.
    void finish(System& system);

private:
    [[nodiscard]] std::expected<void, StreamError> print_piece(System& system, std::string_view piece);
    [[nodiscard]] std::expected<void, StreamError> collect(System& system, std::string_view bytes);
    [[nodiscard]] std::expected<void, StreamError> hand_over_collected(System& system);

    char buffer_[buffer_size];
    std::size_t collected_ = 0;
    bool finished_ = false;
};

}  // namespace sum64
