// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
// The name a report gives the thread it is made on.
#pragma once

#include <string_view>

namespace sum64 {

// Records the calling thread as the main thread and tells the system its
// name, where the system has a place for it.
void name_main_thread() noexcept;

// "main" on the main thread; "<unknown>" on a thread without a name.
std::string_view current_thread_name() noexcept;

// The platform's half of name_main_thread.
void describe_thread_to_system() noexcept;

}  // namespace sum64
