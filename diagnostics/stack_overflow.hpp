// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
// The notice written when a thread exhausts its stack.
#pragma once

namespace sum64 {

// Installs the platform's handler that writes the notice when the stack runs
// out and then lets the system end the process. Called first thing at start-up.
void install_stack_overflow_handler() noexcept;

// "\nthread 'main' has overflowed its stack\n". For the handler: no lock, no
// heap memory, little stack.
void write_stack_overflow_notice() noexcept;

}  // namespace sum64
