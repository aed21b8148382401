// POSIX side of the stack-overflow notice: a SIGSEGV handler on an alternate
// signal stack. It tells an overflow by the fault address, which then lies in
// the guard gap below the main thread's stack, writes the notice, and hands
// every SIGSEGV back to the default action, so the system ends the process.
//
// The handler runs in a crash: it takes no lock and no heap memory, and uses
// only the bounds recorded at install time.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "diagnostics/stack_overflow.hpp"

namespace sum64 {
namespace {

// The notice's writes need 20480 bytes; the rest is room for the signal frame
// the kernel puts first, which the largest register sets make over 10000 bytes.
constexpr std::size_t handler_stack_size = 20480 + 16384;
// The kernel keeps this much unmapped below a growing stack (its default
// guard gap), so a fault there can only be the stack running into it.
constexpr std::uintptr_t guard_gap = 256 * 4096;

std::uintptr_t overflow_low = 0;
std::uintptr_t overflow_high = 0;

void on_segmentation_fault(int, siginfo_t* info, void*) noexcept {
    ::signal(SIGSEGV, SIG_DFL);
    const auto fault = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const bool from_fault = info->si_code > 0;  // not sent by kill or raise
    if (from_fault && fault >= overflow_low && fault < overflow_high) write_stack_overflow_notice();
    // Pending until the handler returns, then the default action ends the
    // process; a fault would also recur by itself, a sent signal would not.
    ::raise(SIGSEGV);
}

// The bounds the threads library reports; it reads the process's memory map
// for them, so only an unlimited stack, whose size no limit tells, asks it.
bool record_stack_bounds_of_thread() noexcept {
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return false;
    void* lowest = nullptr;
    std::size_t size = 0;
    const bool known = ::pthread_attr_getstack(&attributes, &lowest, &size) == 0;
    ::pthread_attr_destroy(&attributes);
    if (!known) return false;
    const auto low = reinterpret_cast<std::uintptr_t>(lowest);
    overflow_low = low - std::min(low, guard_gap);
    overflow_high = low + size;
    return true;
}

// Called on the main thread at start-up: its stack ends a little above this
// frame (the arguments and environment lie above it) and may grow down by
// its limit, below which lies the guard gap.
[[gnu::noinline]] bool record_stack_bounds() noexcept {
    rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return record_stack_bounds_of_thread();
    }
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const std::uintptr_t reach = std::min<std::uintptr_t>(here, limit.rlim_cur + guard_gap);
    overflow_low = here - reach;
    overflow_high = here;
    return true;
}

bool set_up_handler_stack() noexcept {
    alignas(64) static std::array<std::byte, handler_stack_size> memory;
    stack_t handler_stack{};
    handler_stack.ss_sp = memory.data();
    handler_stack.ss_size = memory.size();
    return ::sigaltstack(&handler_stack, nullptr) == 0;
}

}  // namespace

void install_stack_overflow_handler() noexcept {
    if (!record_stack_bounds() || !set_up_handler_stack()) return;
    struct sigaction action{};
    action.sa_sigaction = on_segmentation_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, nullptr);
}

}  // namespace sum64
