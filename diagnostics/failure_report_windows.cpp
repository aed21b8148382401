// Layer diagnostics/.
// Windows side of the failure report: the variable in the process
// environment in UTF-16, and the thread's description that debuggers and
// crash reports show.
#include <string>

#include "base/windows_api.hpp"
#include "diagnostics/failure_report_platform.hpp"

namespace sum64 {
namespace {

using SetThreadDescriptionCall = HRESULT(WINAPI*)(HANDLE thread, PCWSTR description);

// Looked up at run time, since older systems lack the call.
SetThreadDescriptionCall find_set_thread_description() noexcept {
    const HMODULE kernel32 = GetModuleHandleA("kernel32");
    if (kernel32 == nullptr) return nullptr;
    // Through the generic function type, which converts to any other.
    return reinterpret_cast<SetThreadDescriptionCall>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "SetThreadDescription")));
}

}  // namespace

// An empty value and a missing variable both give a length of 0; only the
// last error tells them apart.
std::optional<std::string> read_stack_trace_variable() {
    constexpr const wchar_t* name = L"SUM64_STACK_TRACE";
    std::wstring value(64, L'\0');
    for (;;) {
        SetLastError(0);
        const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() != 0) return std::nullopt;
            return std::string();
        }
        // Too small: the length asked for counts the terminating unit.
        if (length < value.size()) {
            value.resize(length);
            break;
        }
        value.resize(length);
    }
    // Unpaired surrogates become U+FFFD, which no exact setting contains.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(value.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    (void)WideCharToMultiByte(CP_UTF8, 0, value.data(), static_cast<int>(value.size()), text.data(), size, nullptr,
                              nullptr);
    return text;
}

void describe_thread_to_system() noexcept {
    static const SetThreadDescriptionCall set_thread_description = find_set_thread_description();
    // A failure leaves only the debuggers without a name.
    if (set_thread_description != nullptr) (void)set_thread_description(GetCurrentThread(), L"main");
}

}  // namespace sum64
