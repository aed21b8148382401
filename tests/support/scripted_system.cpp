#include "tests/support/scripted_system.hpp"

#include <algorithm>
#include <cstring>

#include "tests/reference/utf8_reference.hpp"

namespace sum64 {
namespace {

StandardStream stream_from(Handle handle) { return static_cast<StandardStream>(handle.value); }

}  // namespace

std::size_t ScriptedSystem::writes_to(StandardStream stream) const {
    return static_cast<std::size_t>(std::count_if(calls.begin(), calls.end(), [&](const Record& record) {
        return record.stream == stream && (record.call == Call::write_bytes || record.call == Call::write_console);
    }));
}

ScriptedSystem::Stream& ScriptedSystem::stream_of(Handle handle) {
    switch (stream_from(handle)) {
    case StandardStream::input: return input;
    case StandardStream::output: return output;
    case StandardStream::error: return error;
    }
    return error;
}

std::optional<Transfer> ScriptedSystem::injected(Call call, StandardStream stream, std::size_t size) {
    const std::size_t number = calls.size();
    calls.push_back({call, stream, size});
    return fault ? fault(number, call) : std::nullopt;
}

std::expected<Handle, OsErrorCode> ScriptedSystem::standard_handle(StandardStream stream) {
    const Handle handle{static_cast<std::uintptr_t>(stream)};
    if (const auto answer = injected(Call::standard_handle, stream, 0);
        answer && answer->outcome == Transfer::Outcome::failed) {
        return std::unexpected(answer->code);
    }
    if (const auto code = stream_of(handle).lookup_error) return std::unexpected(*code);
    return handle;
}

bool ScriptedSystem::is_console(Handle handle) {
    (void)injected(Call::is_console, stream_from(handle), 0);
    return stream_of(handle).console;
}

Transfer ScriptedSystem::read_bytes(Handle handle, std::span<char> into) {
    const auto answer = injected(Call::read_bytes, stream_from(handle), into.size());
    // A planned read of n bytes hands out the next n bytes of the input.
    if (answer && (answer->outcome != Transfer::Outcome::done || answer->count == 0)) return *answer;
    Stream& stream = stream_of(handle);
    if (stream.input.empty()) return stream.read_error ? Transfer::failed(*stream.read_error) : Transfer::done(0);
    std::size_t limit = stream.read_limit;
    if (!stream.read_sizes.empty()) {
        limit = stream.read_sizes.front();
        stream.read_sizes.pop_front();
    }
    const std::size_t count = std::min({into.size(), answer ? answer->count : limit, stream.input.size()});
    std::memcpy(into.data(), stream.input.data(), count);
    stream.input.erase(0, count);
    return Transfer::done(count);
}

Transfer ScriptedSystem::write_bytes(Handle handle, std::span<const char> bytes) {
    const auto answer = injected(Call::write_bytes, stream_from(handle), bytes.size());
    Stream& stream = stream_of(handle);
    if (answer) {
        // A planned partial write still delivers the bytes it reports.
        if (answer->outcome == Transfer::Outcome::done) {
            stream.written.append(bytes.data(), std::min(answer->count, bytes.size()));
        }
        return *answer;
    }
    if (stream.write_error) return Transfer::failed(*stream.write_error);
    const std::size_t count = std::min(bytes.size(), stream.write_limit.value_or(bytes.size()));
    stream.written.append(bytes.data(), count);
    return Transfer::done(count);
}

ConsoleRead ScriptedSystem::read_console(Handle handle, std::span<char16_t> into) {
    if (const auto answer = injected(Call::read_console, stream_from(handle), into.size())) {
        return {answer->outcome == Transfer::Outcome::done, 0, answer->code};
    }
    if (console_reads.empty()) {
        into[0] = 0x1A;
        return {true, 1, 0};
    }
    PlannedConsoleRead planned = std::move(console_reads.front());
    console_reads.pop_front();
    const std::size_t count = std::min(planned.units.size(), into.size());
    std::copy_n(planned.units.begin(), count, into.begin());
    // The rest of a long typed line waits for the next read.
    if (count < planned.units.size()) console_reads.push_front({planned.units.substr(count)});
    return {planned.succeeded, planned.succeeded ? count : 0, planned.last_error};
}

Transfer ScriptedSystem::write_console(Handle handle, std::span<const char16_t> units) {
    const auto answer = injected(Call::write_console, stream_from(handle), units.size());
    Stream& stream = stream_of(handle);
    const std::size_t count =
        answer ? answer->count : std::min(units.size(), stream.write_limit.value_or(units.size()));
    if (answer && answer->outcome != Transfer::Outcome::done) return *answer;
    if (!answer && stream.write_error) return Transfer::failed(*stream.write_error);
    // Record what the console shows, as UTF-8.
    char shown[4 * 4096];
    stream.written.append(shown, utf16_to_utf8(units.first(count), shown));
    return Transfer::done(count);
}

std::size_t ScriptedSystem::utf16_to_utf8(std::span<const char16_t> units, std::span<char> into) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xDC00 && c <= 0xDFFF) return 0;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return 0;
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        out += reference::utf8_of(c);
    }
    if (out.size() > into.size()) return 0;
    std::memcpy(into.data(), out.data(), out.size());
    return out.size();
}

std::size_t ScriptedSystem::utf8_to_utf16(std::span<const char> bytes, std::span<char16_t> into) {
    std::u16string out;
    const std::string_view text(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<reference::Sequence> sequence = reference::sequence_at(text.substr(i));
        if (!sequence) return 0;
        const char32_t c = sequence->code_point;
        i += sequence->length;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    if (out.size() > into.size()) return 0;
    std::copy(out.begin(), out.end(), into.begin());
    return out.size();
}

std::string ScriptedSystem::error_text(OsErrorCode code) {
    const auto known = error_texts.find(code);
    return known != error_texts.end() ? known->second : "error " + std::to_string(code) + "\r\n";
}

}  // namespace sum64
