// Layer diagnostics/.
// The debug-information reader, contained: it runs in a process of its own,
// forked when a trace first asks for a name, under limits on its time and
// memory, and hands back what it finds through a pipe. Whatever a debug file
// makes it do (recurse without end, run for minutes, map gigabytes, touch a
// page that a cut file no longer has), the trace loses only the names that
// the reader had not handed back in time, and goes on with addresses.
// POSIX only; no heap memory on either side of the pipe.
#pragma once

#include <cstdint>

#include "diagnostics/stack_walk.hpp"

namespace sum64 {

// What the reader may spend on one trace: the trace waits for it this long
// in all, and it may map this much beyond what the program had mapped.
inline constexpr std::int64_t reader_time_limit_ms = 2000;
inline constexpr std::uint64_t reader_memory_limit = std::uint64_t{256} << 20;

// Describes the code at an address in the process that runs it: in the
// reader's process, the work that is contained.
using DescribeInPlace = void (*)(std::uintptr_t address, CodeFrameTaker& taker) noexcept;

// Hands to `taker` what `describe` finds at `address`, run in the reader's
// process, frame by frame as the reader finds them; nothing more once the
// reader fails, dies or runs out of time in this trace.
void describe_contained(std::uintptr_t address, CodeFrameTaker& taker, DescribeInPlace describe) noexcept;

// Ends the reader of an earlier trace, so that each trace has a reader of its
// own with the whole of the limits.
void end_contained_reader() noexcept;

}  // namespace sum64
