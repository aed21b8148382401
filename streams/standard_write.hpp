// Layer streams/.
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
[[nodiscard]] std::expected<std::size_t, StreamError> write_standard_handle(System& system, StandardStream stream,
                                                                            std::string_view bytes);

// All of the bytes, unbuffered; stops at the first error. Takes no heap
// memory, so the last-resort notices can use it.
[[nodiscard]] std::expected<void, StreamError> write_to_standard_error(System& system, std::string_view bytes);

// A read or write the system left pending: the notice, then the end at once.
// Written with the other last-resort notices, in diagnostics/last_resort.cpp.
[[noreturn]] void abort_on_incomplete_transfer(System& system);

// Makes the transfer again while a signal cuts it short, and ends the process
// when it is left pending; the bytes or units moved, or the system's code.
template <class Call>
[[nodiscard]] std::expected<std::size_t, OsErrorCode> complete_transfer(System& system, Call call) {
    for (;;) {
        const Transfer transfer = call();
        switch (transfer.outcome) {
        case Transfer::Outcome::done: return transfer.count;
        case Transfer::Outcome::failed: return std::unexpected(transfer.code);
        case Transfer::Outcome::interrupted: continue;
        case Transfer::Outcome::pending: abort_on_incomplete_transfer(system);
        }
    }
}

}  // namespace sum64
