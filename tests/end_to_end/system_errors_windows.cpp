// The Windows side of the end-to-end tests' system errors: the codes of
// GetLastError and the texts of FormatMessageW, taken at test time since
// every system (Wine too) words them its own way.
#include "base/windows_api.hpp"
#include "tests/end_to_end/system_errors.hpp"
#include "text/white_space.hpp"

namespace sum64::end_to_end {

const int broken_pipe = 232;                            // ERROR_NO_DATA: the pipe is being closed
const SystemError read_refused{5, "PermissionDenied"};  // ERROR_ACCESS_DENIED

std::string system_message(int code) {
    wchar_t text[2048];
    DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(code), 0, text, 2048, nullptr);
    // The texts of the system's table lie in the basic plane, unit by unit.
    while (units > 0 && is_white_space(text[units - 1])) --units;
    if (units == 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

}  // namespace sum64::end_to_end
