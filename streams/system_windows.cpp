// Layer streams/.
// Windows side of the system seam: the standard handles, the console in
// UTF-16, and file and pipe transfers through the native calls, whose status
// tells a transfer left pending and the end of a file apart from a failure.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "base/windows_api.hpp"
#include "streams/system.hpp"

namespace sum64 {
namespace {

constexpr OsErrorCode invalid_handle_code = 6;    // ERROR_INVALID_HANDLE
constexpr DWORD ctrl_z_wakeup_mask = 1u << 0x1A;  // Ctrl-Z ends a console read
constexpr DWORD nt_message_bit = 0x10000000;      // codes whose texts live in ntdll
constexpr DWORD error_text_capacity = 2048;       // UTF-16 units
constexpr NTSTATUS status_pending = 0x103;
constexpr NTSTATUS status_end_of_file = static_cast<NTSTATUS>(0xC0000011);
constexpr std::size_t transfer_limit = std::numeric_limits<ULONG>::max();

HANDLE native(Handle handle) noexcept { return reinterpret_cast<HANDLE>(handle.value); }

DWORD standard_handle_id(StandardStream stream) noexcept {
    switch (stream) {
    case StandardStream::input: return STD_INPUT_HANDLE;
    case StandardStream::output: return STD_OUTPUT_HANDLE;
    case StandardStream::error: return STD_ERROR_HANDLE;
    }
    std::unreachable();
}

int as_int(std::size_t count) noexcept {
    return static_cast<int>(std::min<std::size_t>(count, std::numeric_limits<int>::max()));
}

// The end of a native transfer: a pending one is waited for once.
Transfer finish_transfer(HANDLE handle, NTSTATUS status, const IO_STATUS_BLOCK& io_status,
                         bool end_of_file_is_empty) noexcept {
    if (status == status_pending) {
        (void)WaitForSingleObject(handle, INFINITE);
        status = io_status.Status;
    }
    if (end_of_file_is_empty && status == status_end_of_file) return Transfer::done(0);
    if (status == status_pending) return {Transfer::Outcome::pending};
    // Bit 31: an error or a warning.
    if (status < 0) return Transfer::failed(static_cast<OsErrorCode>(RtlNtStatusToDosError(status)));
    return Transfer::done(io_status.Information);
}

IO_STATUS_BLOCK unfinished_io_status() noexcept {
    IO_STATUS_BLOCK io_status{};
    io_status.Status = status_pending;
    io_status.Information = 0;
    return io_status;
}

// Numbers in these texts are signed, like the codes in the renderings.
std::string error_text_fallback(DWORD code, std::string_view reason) {
    return "OS Error " + std::to_string(static_cast<OsErrorCode>(code)) + " (FormatMessageW() returned " +
           std::string(reason) + ")";
}

class WindowsSystem final : public System {
public:
    std::expected<Handle, OsErrorCode> standard_handle(StandardStream stream) override {
        const HANDLE handle = GetStdHandle(standard_handle_id(stream));
        if (handle == nullptr) return std::unexpected(invalid_handle_code);
        if (handle == INVALID_HANDLE_VALUE) return std::unexpected(static_cast<OsErrorCode>(GetLastError()));
        return Handle{reinterpret_cast<std::uintptr_t>(handle)};
    }

    bool is_console(Handle handle) override {
        DWORD mode;
        return GetConsoleMode(native(handle), &mode) != 0;
    }

    Transfer read_bytes(Handle handle, std::span<char> into) override {
        IO_STATUS_BLOCK io_status = unfinished_io_status();
        const NTSTATUS status = NtReadFile(native(handle), nullptr, nullptr, nullptr, &io_status, into.data(),
                                           static_cast<ULONG>(std::min(into.size(), transfer_limit)), nullptr, nullptr);
        return finish_transfer(native(handle), status, io_status, true);
    }

    Transfer write_bytes(Handle handle, std::span<const char> bytes) override {
        IO_STATUS_BLOCK io_status = unfinished_io_status();
        const NTSTATUS status =
            NtWriteFile(native(handle), nullptr, nullptr, nullptr, &io_status, bytes.data(),
                        static_cast<ULONG>(std::min(bytes.size(), transfer_limit)), nullptr, nullptr);
        return finish_transfer(native(handle), status, io_status, false);
    }

    ConsoleRead read_console(Handle handle, std::span<char16_t> into) override {
        CONSOLE_READCONSOLE_CONTROL control{};
        control.nLength = sizeof control;
        control.nInitialChars = 0;
        control.dwCtrlWakeupMask = ctrl_z_wakeup_mask;
        control.dwControlKeyState = 0;
        DWORD units = 0;
        // Only the last error tells an aborted read from an empty one.
        SetLastError(0);
        const BOOL succeeded =
            ReadConsoleW(native(handle), into.data(), static_cast<DWORD>(into.size()), &units, &control);
        const DWORD last_error = GetLastError();
        return {succeeded != 0, units, static_cast<OsErrorCode>(last_error)};
    }

    Transfer write_console(Handle handle, std::span<const char16_t> units) override {
        DWORD written = 0;
        if (!WriteConsoleW(native(handle), units.data(), static_cast<DWORD>(units.size()), &written, nullptr)) {
            return Transfer::failed(static_cast<OsErrorCode>(GetLastError()));
        }
        return Transfer::done(written);
    }

    std::uint32_t console_output_code_page() override { return GetConsoleOutputCP(); }

    std::size_t utf16_to_utf8(std::span<const char16_t> units, std::span<char> into) override {
        const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, reinterpret_cast<LPCWCH>(units.data()),
                                              as_int(units.size()), into.data(), as_int(into.size()), nullptr, nullptr);
        return static_cast<std::size_t>(std::max(bytes, 0));
    }

    std::size_t utf8_to_utf16(std::span<const char> bytes, std::span<char16_t> into) override {
        const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), as_int(bytes.size()),
                                              reinterpret_cast<LPWSTR>(into.data()), as_int(into.size()));
        return static_cast<std::size_t>(std::max(units, 0));
    }

    std::string error_text(OsErrorCode code) override {
        DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
        DWORD looked_up = static_cast<DWORD>(code);
        HMODULE module = nullptr;
        if ((looked_up & nt_message_bit) != 0) {
            module = GetModuleHandleW(L"NTDLL.DLL");
            if (module != nullptr) {
                looked_up &= ~nt_message_bit;
                flags |= FORMAT_MESSAGE_FROM_HMODULE;
            }
        }
        char16_t text[error_text_capacity];
        const DWORD units =
            FormatMessageW(flags, module, looked_up, 0, reinterpret_cast<LPWSTR>(text), error_text_capacity, nullptr);
        if (units == 0) {
            const DWORD reason = GetLastError();
            return error_text_fallback(looked_up, "error " + std::to_string(static_cast<OsErrorCode>(reason)));
        }
        std::string utf8(std::size_t{units} * 3, '\0');
        const std::size_t bytes = utf16_to_utf8(std::span(text, units), utf8);
        if (bytes == 0) return error_text_fallback(looked_up, "invalid UTF-16");
        utf8.resize(bytes);
        return utf8;
    }

    [[noreturn]] void fail_fast() override {
        // The fail-fast request (FAST_FAIL_FATAL_APP_EXIT): no handler, no clean-up.
        asm volatile("int $0x29" : : "c"(FAST_FAIL_FATAL_APP_EXIT) : "memory");
        std::unreachable();
    }
};

// Built before the program runs, with no guard: the stack-overflow handler
// writes through it, perhaps while the first call is still under way.
constinit WindowsSystem windows_system;

}  // namespace

// A failed write reports its error here; no signal ends the process.
void prepare_platform_system() noexcept {}

System& platform_system() { return windows_system; }

}  // namespace sum64
