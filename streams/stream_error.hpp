// Layer streams/.
// The error value of reading and writing the standard handles, its kinds and
// its two renderings.
#pragma once

#include <string>
#include <string_view>

#include "base/fixed_text.hpp"
#include "streams/system.hpp"

namespace sum64 {

enum class StreamErrorKind {
    NotFound,
    PermissionDenied,
    ConnectionRefused,
    ConnectionReset,
    HostUnreachable,
    NetworkUnreachable,
    ConnectionAborted,
    NotConnected,
    AddrInUse,
    AddrNotAvailable,
    NetworkDown,
    BrokenPipe,
    AlreadyExists,
    WouldBlock,
    NotADirectory,
    IsADirectory,
    DirectoryNotEmpty,
    ReadOnlyFilesystem,
    FilesystemLoop,
    InvalidInput,
    TimedOut,
    StorageFull,
    NotSeekable,
    QuotaExceeded,
    FileTooLarge,
    ResourceBusy,
    Deadlock,
    CrossesDevices,
    TooManyLinks,
    InvalidFilename,
    Unsupported,
    OutOfMemory,
    InvalidData,
    WriteZero,
    Uncategorized,
};

std::string_view kind_name(StreamErrorKind kind) noexcept;

// The kind of an operating-system error code, by this platform's table.
StreamErrorKind os_error_kind(OsErrorCode code) noexcept;

// The code that says a standard handle is missing or invalid.
extern const OsErrorCode invalid_handle_error;

// Either a fixed message with its kind or an operating-system error code.
// Small and owning nothing, so the last-resort paths can carry it.
class StreamError {
public:
    static StreamError message(StreamErrorKind kind, FixedText text) noexcept {
        return StreamError(kind, text.view(), 0);
    }
    static StreamError os(OsErrorCode code) noexcept { return StreamError(StreamErrorKind::Uncategorized, {}, code); }

    bool is_os_error() const noexcept { return text_.empty(); }
    bool is_os_error(OsErrorCode code) const noexcept { return is_os_error() && code_ == code; }
    OsErrorCode code() const noexcept { return code_; }
    StreamErrorKind kind() const noexcept { return is_os_error() ? os_error_kind(code_) : kind_; }
    std::string_view text() const noexcept { return text_; }

private:
    StreamError(StreamErrorKind kind, std::string_view text, OsErrorCode code) noexcept
        : kind_(kind), text_(text), code_(code) {}

    StreamErrorKind kind_;
    std::string_view text_;
    OsErrorCode code_;
};

// The system's message for a code, trailing white space removed.
std::string system_error_text(System& system, OsErrorCode code);

// "The pipe is being closed. (os error 232)", or a message error's text.
std::string render_plain(System& system, const StreamError& error);
// One line naming the record and its fields, e.g.
// StreamError { kind: InvalidData, message: "stream did not contain valid UTF-8" }.
std::string render_detailed(System& system, const StreamError& error);

}  // namespace sum64
