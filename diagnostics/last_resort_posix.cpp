// Layer diagnostics/.
// POSIX side of the last resort: the stack-overflow handler, for SIGSEGV on an
// alternate signal stack. It tells an overflow by the fault address, which
// then lies in the guard gap below the main thread's stack, writes the notice,
// and hands every SIGSEGV back to the default action, so the system ends the
// process. It runs under the rules of last_resort.hpp and uses only the bounds
// recorded at install time.
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "diagnostics/last_resort.hpp"

namespace sum64 {
namespace {

// What the notice's writes need of the handler's stack, as on Windows.
constexpr std::size_t notice_stack_size = 20480;

std::uintptr_t overflow_low = 0;
std::uintptr_t overflow_high = 0;

// The C library keeps it from start-up; sysconf would look it up anew.
std::size_t page_size() noexcept { return static_cast<std::size_t>(::getpagesize()); }

// The kernel keeps 256 pages unmapped below a growing stack (its default
// guard gap), so a fault there can only be the stack running into it.
std::uintptr_t guard_gap() noexcept { return 256 * page_size(); }

// Room for the signal frame the kernel puts first: the largest register sets
// (AVX-512, SVE) make it large, and only the running system knows how large.
std::size_t signal_frame_size() noexcept {
#if defined(_SC_SIGSTKSZ)
    if (const long size = ::sysconf(_SC_SIGSTKSZ); size > 0) return static_cast<std::size_t>(size);
#endif
    return SIGSTKSZ;
}

void on_segmentation_fault(int, siginfo_t* info, void*) noexcept {
    ::signal(SIGSEGV, SIG_DFL);
    const auto fault = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const bool from_fault = info->si_code > 0;  // not sent by kill or raise
    if (from_fault && fault >= overflow_low && fault < overflow_high) write_stack_overflow_notice();
    // Pending until the handler returns, then the default action ends the
    // process; a fault would also recur by itself, a sent signal would not.
    ::raise(SIGSEGV);
}

void record_overflow_below(std::uintptr_t lowest, std::uintptr_t highest) noexcept {
    overflow_low = lowest - std::min(lowest, guard_gap());
    overflow_high = highest;
}

// The bounds the threads library reports; it reads the process's memory map
// for them, so only an unlimited stack, whose size no limit tells, asks it.
// Without the call, such a stack has no notice.
bool record_stack_bounds_of_thread() noexcept {
#if defined(__linux__)
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return false;
    void* lowest = nullptr;
    std::size_t size = 0;
    const bool known = ::pthread_attr_getstack(&attributes, &lowest, &size) == 0;
    ::pthread_attr_destroy(&attributes);
    if (!known) return false;
    const auto low = reinterpret_cast<std::uintptr_t>(lowest);
    record_overflow_below(low, low + size);
    return true;
#else
    return false;
#endif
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
    record_overflow_below(here - std::min<std::uintptr_t>(here, limit.rlim_cur), here);
    return true;
}

// Mapped, not static, because its size is known only at run time; its pages
// are touched only when the stack runs out.
bool set_up_handler_stack() noexcept {
    const std::size_t page = page_size();
    const std::size_t size = (signal_frame_size() + notice_stack_size + page - 1) / page * page;
    void* const memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return false;
    stack_t handler_stack{};
    handler_stack.ss_sp = memory;
    handler_stack.ss_size = size;
    return ::sigaltstack(&handler_stack, nullptr) == 0;
}

}  // namespace

void install_stack_overflow_handler() noexcept {
    if (!record_stack_bounds() || !set_up_handler_stack()) return;
    struct sigaction action {};
    action.sa_sigaction = on_segmentation_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, nullptr);
    // A mask is inherited: with SIGSEGV blocked, a fault would take the
    // default action without the handler.
    sigset_t segmentation_fault;
    ::sigemptyset(&segmentation_fault);
    ::sigaddset(&segmentation_fault, SIGSEGV);
    ::pthread_sigmask(SIG_UNBLOCK, &segmentation_fault, nullptr);
}

}  // namespace sum64
