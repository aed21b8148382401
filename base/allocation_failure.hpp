// Layer base/.
// The last resort for memory the system refuses. Declared here, in the lowest
// layer, because the growable array calls it; defined in
// diagnostics/last_resort.cpp, with the other last-resort notices.
#pragma once

#include <cstdint>

namespace sum64 {

// Writes "memory allocation of N bytes failed" without taking heap memory,
// then ends the process at once.
[[noreturn]] void report_allocation_failure(std::uint64_t size);

}  // namespace sum64
