// Layer diagnostics/.
// The last-resort notices: the ends that skip the failure report because the
// process may have no memory left, no stack left, or a lock held. A refused
// allocation (report_allocation_failure, base/allocation_failure.hpp), an
// exhausted stack, and a read or write left pending
// (abort_on_incomplete_transfer, streams/standard_write.hpp) are all written
// in last_resort.cpp, with the stack-overflow handlers beside it
// (last_resort_posix.cpp, last_resort_windows.cpp). Their rules:
// - no heap memory: the text is built in place, numbers with NumberText;
// - no lock: the thread that ran out may hold any of them;
// - raw writes: one call per piece through the system seam, never through
//   the standard-output writer, with write errors dropped.
#pragma once

namespace sum64 {

// Installs the platform's handler that writes the notice when the stack runs
// out and then lets the system end the process. Called first thing at start-up.
void install_stack_overflow_handler() noexcept;

// "\nthread 'main' has overflowed its stack\n", for the handlers, on little
// stack.
void write_stack_overflow_notice() noexcept;

}  // namespace sum64
