// The stack that the process entry sets up for its stack-overflow handler,
// as a process does once. A test that runs the entry again and again in one
// process gives each run's stack back, or every run would leave one behind:
// a fuzz target's address space, and the sanitizer's shadow of it, would
// grow without end.
#pragma once

#include <cstddef>

namespace sum64 {

// The handler stack in place, to be put back after a run.
struct HandlerStack {
    void* start = nullptr;
    std::size_t size = 0;
    int flags = 0;
};

HandlerStack current_handler_stack() noexcept;

// Puts `before` back and gives back the stack that replaced it, if any.
void restore_handler_stack(const HandlerStack& before) noexcept;

}  // namespace sum64
