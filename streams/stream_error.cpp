// Layer streams/.
#include "streams/stream_error.hpp"

#include <array>
#include <charconv>
#include <utility>

#include "text/utf8_sequences.hpp"
#include "text/white_space.hpp"

namespace sum64 {
namespace {

constexpr std::array<std::string_view, 35> kind_names = {
    "NotFound",           "PermissionDenied",  "ConnectionRefused",  "ConnectionReset", "HostUnreachable",
    "NetworkUnreachable", "ConnectionAborted", "NotConnected",       "AddrInUse",       "AddrNotAvailable",
    "NetworkDown",        "BrokenPipe",        "AlreadyExists",      "WouldBlock",      "NotADirectory",
    "IsADirectory",       "DirectoryNotEmpty", "ReadOnlyFilesystem", "FilesystemLoop",  "InvalidInput",
    "TimedOut",           "StorageFull",       "NotSeekable",        "QuotaExceeded",   "FileTooLarge",
    "ResourceBusy",       "Deadlock",          "CrossesDevices",     "TooManyLinks",    "InvalidFilename",
    "Unsupported",        "OutOfMemory",       "InvalidData",        "WriteZero",       "Uncategorized",
};
static_assert(kind_names.size() == std::to_underlying(StreamErrorKind::Uncategorized) + 1);

void append_decimal(std::string& out, OsErrorCode value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Keeps the rendering on one line whatever the system's text holds.
void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    out += '"';
}

// The length of the text without its trailing white space; the text is
// UTF-8, and a last sequence that is not well-formed ends the trimming.
std::size_t length_without_trailing_white_space(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t start = last_character_start(text.substr(0, end));
        const std::string_view last = text.substr(start, end - start);
        if (valid_sequence_length(last) != last.size() || !is_white_space(decode_sequence(last))) break;
        end = start;
    }
    return end;
}

}  // namespace

std::string_view kind_name(StreamErrorKind kind) noexcept { return kind_names[std::to_underlying(kind)]; }

std::string system_error_text(System& system, OsErrorCode code) {
    std::string text = system.error_text(code);
    text.resize(length_without_trailing_white_space(text));
    return text;
}

std::string render_plain(System& system, const StreamError& error) {
    if (!error.is_os_error()) return std::string(error.text());
    std::string out = system_error_text(system, error.code());
    out += " (os error ";
    append_decimal(out, error.code());
    out += ')';
    return out;
}

std::string render_detailed(System& system, const StreamError& error) {
    std::string out;
    if (error.is_os_error()) {
        out = "OsError { code: ";
        append_decimal(out, error.code());
        out += ", kind: ";
        out += kind_name(error.kind());
        out += ", message: ";
        append_quoted(out, system_error_text(system, error.code()));
    } else {
        out = "StreamError { kind: ";
        out += kind_name(error.kind());
        out += ", message: ";
        append_quoted(out, error.text());
    }
    out += " }";
    return out;
}

}  // namespace sum64
