// Layer diagnostics/.
// Windows side of the last resort: the stack-overflow handler, a vectored
// exception handler with stack kept in reserve for it so it can still run
// once the thread's stack is exhausted. After the notice it ends the process
// with the stack-overflow status, as the system's own handling does on
// Windows: Wine's ends it with 0, which a parent takes for a success. Every
// other exception goes on to the system's own handling.
#include "base/windows_api.hpp"
#include "diagnostics/last_resort.hpp"

namespace sum64 {
namespace {

constexpr ULONG handler_stack_reserve = 0x5000;  // 20480 bytes

// Runs on an exhausted stack: no lock, no heap memory.
LONG WINAPI report_stack_overflow(EXCEPTION_POINTERS* exception) noexcept {
    if (exception->ExceptionRecord->ExceptionCode == static_cast<DWORD>(STATUS_STACK_OVERFLOW)) {
        write_stack_overflow_notice();
        (void)TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_STACK_OVERFLOW));
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void install_stack_overflow_handler() noexcept {
    // Once per process: a second registration would write a second notice.
    static const bool installed = [] {
        (void)AddVectoredExceptionHandler(0, report_stack_overflow);
        ULONG reserve = handler_stack_reserve;
        (void)SetThreadStackGuarantee(&reserve);
        return true;
    }();
    (void)installed;
}

}  // namespace sum64
