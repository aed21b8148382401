// A system whose every answer a test plans: the bytes behind each standard
// stream, the console reads, and the outcome of any single call. Tests only.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "streams/system.hpp"

namespace sum64 {

// What the scripted fail-fast throws, so a test sees the end at once.
struct ScriptedAbort {};

class ScriptedSystem final : public System {
public:
    enum class Call { standard_handle, is_console, read_bytes, write_bytes, read_console, write_console };

    struct Stream {
        std::optional<OsErrorCode> lookup_error;  // the handle lookup fails with this code
        bool console = false;
        std::string input;                                      // bytes that reads hand out, in order
        std::size_t read_limit = static_cast<std::size_t>(-1);  // at most this many bytes a read
        std::deque<std::size_t> read_sizes;      // at most these (each 1 or more) for the first reads, then read_limit
        std::optional<OsErrorCode> read_error;   // reads fail with this code once the input is used up
        std::string written;                     // what writes took
        std::optional<std::size_t> write_limit;  // at most this many bytes or units a write
        std::optional<OsErrorCode> write_error;  // writes fail with this code
    };

    // A console read as the console would answer it.
    struct PlannedConsoleRead {
        std::u16string units;
        bool succeeded = true;
        OsErrorCode last_error = 0;
    };

    Stream input, output, error;
    std::deque<PlannedConsoleRead> console_reads;  // an empty queue reads as Ctrl-Z alone
    std::uint32_t code_page = 437;
    std::map<OsErrorCode, std::string> error_texts;  // unknown codes: "error N\r\n"

    // Answers a call in place of the model above when it returns a value:
    // the number of the call (from 0, counting every call) and its kind.
    std::function<std::optional<Transfer>(std::size_t, Call)> fault;

    struct Record {
        Call call;
        StandardStream stream;
        std::size_t size;  // bytes or units asked for
    };
    std::vector<Record> calls;

    std::size_t writes_to(StandardStream stream) const;

    std::expected<Handle, OsErrorCode> standard_handle(StandardStream stream) override;
    bool is_console(Handle handle) override;
    Transfer read_bytes(Handle handle, std::span<char> into) override;
    Transfer write_bytes(Handle handle, std::span<const char> bytes) override;
    ConsoleRead read_console(Handle handle, std::span<char16_t> into) override;
    Transfer write_console(Handle handle, std::span<const char16_t> units) override;
    std::uint32_t console_output_code_page() override { return code_page; }
    std::size_t utf16_to_utf8(std::span<const char16_t> units, std::span<char> into) override;
    std::size_t utf8_to_utf16(std::span<const char> bytes, std::span<char16_t> into) override;
    std::string error_text(OsErrorCode code) override;
    [[noreturn]] void fail_fast() override { throw ScriptedAbort{}; }

private:
    Stream& stream_of(Handle handle);
    std::optional<Transfer> injected(Call call, StandardStream stream, std::size_t size);
};

}  // namespace sum64
