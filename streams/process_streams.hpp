// Layer streams/.
// The state under the functions of standard_streams.hpp: the system, and
// the one reader and one writer, each made at its first use.
#pragma once

#include <optional>

#include "streams/standard_input.hpp"
#include "streams/standard_output.hpp"
#include "streams/system.hpp"

namespace sum64 {

struct ProcessStreams {
    System* system = nullptr;  // none: the platform's
    std::optional<StandardInputReader> reader;
    std::optional<StandardOutputWriter> writer;
};

// Constant-initialised, with no guard: the stack-overflow handler writes
// through it.
ProcessStreams& process_streams() noexcept;

}  // namespace sum64
