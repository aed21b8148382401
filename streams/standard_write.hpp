// Single writes to standard output or standard error, and whole runs to
// standard error.
#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

#include "streams/stream_error.hpp"
#include "streams/system.hpp"

namespace sum64 {

// One system write; the number of bytes the system took.
std::expected<std::size_t, StreamError> write_standard_handle(System& system, StandardStream stream,
                                                              std::string_view bytes);

// All of the bytes, unbuffered; stops at the first error. Takes no heap
// memory, so the last-resort notices can use it.
std::expected<void, StreamError> write_to_standard_error(System& system, std::string_view bytes);

// A read or write the system left pending: the notice, then the end at once.
[[noreturn]] void abort_on_incomplete_transfer(System& system);

}  // namespace sum64
