// Layer streams/.
// The seam between the standard streams and the operating system: the few
// calls the streams make, typed, so that a test can script every answer a real
// system gives only rarely (a console read split inside a surrogate pair, a
// write that takes zero bytes, a read left pending).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace sum64 {

enum class StandardStream { input, output, error };

// A back end's handle, opaque to the portable code.
struct Handle {
    std::uintptr_t value;
};

// An operating-system error code: a Windows error code, or an errno value.
using OsErrorCode = std::int32_t;

// The outcome of one system read or write.
struct [[nodiscard]] Transfer {
    enum class Outcome {
        done,         // `count` bytes or units moved; 0 bytes read is the end of input
        failed,       // the system refused with `code`
        interrupted,  // a signal cut the call short before anything moved: make it again
        pending,      // still not complete after waiting for it
    };
    Outcome outcome;
    std::size_t count = 0;
    OsErrorCode code = 0;

    static Transfer done(std::size_t count) { return {Outcome::done, count, 0}; }
    static Transfer failed(OsErrorCode code) { return {Outcome::failed, 0, code}; }
};

// A console read: the units it returned and the last error after it (which
// tells an aborted read apart), or the failure.
struct [[nodiscard]] ConsoleRead {
    bool succeeded;
    std::size_t units;
    OsErrorCode last_error;
};

class System {
public:
    virtual ~System() = default;

    // The handle, looked up anew on every call; a missing one is an error.
    [[nodiscard]] virtual std::expected<Handle, OsErrorCode> standard_handle(StandardStream stream) = 0;
    // An interactive console exchanges UTF-16 instead of bytes.
    virtual bool is_console(Handle handle) = 0;
    virtual Transfer read_bytes(Handle handle, std::span<char> into) = 0;
    virtual Transfer write_bytes(Handle handle, std::span<const char> bytes) = 0;

    virtual ConsoleRead read_console(Handle handle, std::span<char16_t> into) = 0;
    virtual Transfer write_console(Handle handle, std::span<const char16_t> units) = 0;
    virtual std::uint32_t console_output_code_page() = 0;
    // Strict conversions; 0 when the input is not well-formed.
    virtual std::size_t utf16_to_utf8(std::span<const char16_t> units, std::span<char> into) = 0;
    virtual std::size_t utf8_to_utf16(std::span<const char> bytes, std::span<char16_t> into) = 0;

    // The system's text for an error code, before trimming.
    virtual std::string error_text(OsErrorCode code) = 0;
    // Ends the process at once: no handler, no clean-up.
    [[noreturn]] virtual void fail_fast() = 0;
};

// Readies the process for the real back end; called first at start-up. On
// POSIX it ignores the signals by which a failed write would end the process.
void prepare_platform_system() noexcept;

// The real back end of this platform.
System& platform_system();

}  // namespace sum64
