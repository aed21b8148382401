// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
// Windows side of the thread's name: the description debuggers and crash
// reports show. Looked up at run time, since older systems lack the call.
#include "base/windows_api.hpp"
#include "diagnostics/thread_name.hpp"

namespace sum64 {
namespace {

using SetThreadDescriptionCall = HRESULT(WINAPI*)(HANDLE thread, PCWSTR description);

SetThreadDescriptionCall find_set_thread_description() noexcept {
    const HMODULE kernel32 = GetModuleHandleA("kernel32");
    if (kernel32 == nullptr) return nullptr;
    // Through the generic function type, which converts to any other.
    return reinterpret_cast<SetThreadDescriptionCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "SetThreadDescription")));
}

}  // namespace

void describe_thread_to_system() noexcept {
    static const SetThreadDescriptionCall set_thread_description = find_set_thread_description();
    // A failure leaves only the debuggers without a name.
    if (set_thread_description != nullptr) (void)set_thread_description(GetCurrentThread(), L"main");
}

}  // namespace sum64
