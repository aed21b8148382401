// Windows side of the handler stack: the entry reserves it once per process
// with the thread's stack guarantee, so a run leaves nothing to give back.
#include "tests/support/handler_stack.hpp"

namespace sum64 {

HandlerStack current_handler_stack() noexcept { return {}; }

void restore_handler_stack(const HandlerStack&) noexcept {}

}  // namespace sum64
