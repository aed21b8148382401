// POSIX side of the handler stack: the alternate signal stack, which the
// entry maps afresh on each run.
#include <sys/mman.h>

#include <csignal>

#include "tests/support/handler_stack.hpp"

namespace sum64 {

HandlerStack current_handler_stack() noexcept {
    stack_t now{};
    if (::sigaltstack(nullptr, &now) != 0) return {nullptr, 0, SS_DISABLE};
    return {now.ss_sp, now.ss_size, now.ss_flags & SS_DISABLE};
}

void restore_handler_stack(const HandlerStack& before) noexcept {
    const HandlerStack after = current_handler_stack();
    if (after.start == before.start || (after.flags & SS_DISABLE) != 0) return;
    stack_t kept{};
    kept.ss_sp = before.start;
    kept.ss_size = before.size;
    kept.ss_flags = before.flags;
    if (::sigaltstack(&kept, nullptr) != 0) return;
    ::munmap(after.start, after.size);
}

}  // namespace sum64
