// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
// Windows side of the stack-trace setting: the process environment in UTF-16.
// An empty value and a missing variable both give a length of 0; only the
// last error tells them apart.
#include <string>

#include "base/windows_api.hpp"
#include "diagnostics/stack_trace_style.hpp"

namespace sum64 {

std::optional<std::string> read_stack_trace_setting() {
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

}  // namespace sum64
