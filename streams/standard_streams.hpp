// Layer streams/.
// The process-wide standard streams: one reader, one writer, and the system
// under them, each created at its first use.
#pragma once

#include <cstddef>
#include <expected>
#include <initializer_list>
#include <string_view>

#include "streams/standard_input.hpp"
#include "streams/stream_error.hpp"
#include "streams/system.hpp"

namespace sum64 {

System& current_system() noexcept;

[[nodiscard]] std::expected<std::size_t, StreamError> read_input_line(InputLine& line);
[[nodiscard]] std::expected<void, StreamError> print_to_standard_output(std::initializer_list<std::string_view> pieces);
// The print of the run: a write error is the failure "failed printing to stdout".
void print_or_raise(std::initializer_list<std::string_view> pieces);
void finish_standard_output();
[[nodiscard]] std::expected<void, StreamError> write_to_standard_error(std::string_view bytes);
[[noreturn]] void abort_process();

}  // namespace sum64
