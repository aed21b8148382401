// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
// POSIX side of the thread's name: the main thread's system name is the
// program's own name, which tools look processes up by, so it is left alone.
#include "diagnostics/thread_name.hpp"

namespace sum64 {

void describe_thread_to_system() noexcept {}

}  // namespace sum64
