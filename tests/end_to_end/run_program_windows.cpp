// The Windows side of run_program: CreateProcessW with exactly the handles
// of the launch, from a Windows parent, as a shell under Wine cannot give them.
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

#include "base/windows_api.hpp"
#include "tests/end_to_end/run_program.hpp"

namespace sum64::end_to_end {
namespace {

// Far beyond any run of the program; a hung child fails its case instead of the suite.
constexpr DWORD child_time_limit_ms = 60'000;

[[noreturn]] void fail(std::string_view call) {
    const DWORD code = GetLastError();
    throw std::runtime_error(std::string(call) + " failed with error " + std::to_string(code));
}

class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) noexcept : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        reset();
        handle_ = std::exchange(other.handle_, nullptr);
        return *this;
    }
    ~OwnedHandle() { reset(); }

    HANDLE get() const noexcept { return handle_; }
    void reset() noexcept {
        if (handle_ != nullptr) CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

// One standard stream of the child: the handle it starts with, and ours: the
// other end of its pipe, or a second handle on its file.
struct Stream {
    OwnedHandle child_end;
    OwnedHandle our_end;
};

// Neither end inheritable: the child's end becomes so only for its start.
Stream pipe_stream(bool child_reads) {
    HANDLE read;
    HANDLE write;
    if (!CreatePipe(&read, &write, nullptr, 0)) fail("CreatePipe");
    OwnedHandle read_end(read);
    OwnedHandle write_end(write);
    if (child_reads) return {std::move(read_end), std::move(write_end)};
    return {std::move(write_end), std::move(read_end)};
}

// A file that disappears with its last handle; both handles share its
// position. The child's handle has the access asked for, ours all of it.
Stream file_stream(DWORD child_access) {
    wchar_t directory[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, directory) == 0) fail("GetTempPathW");
    if (GetTempFileNameW(directory, L"s64", 0, path) == 0) fail("GetTempFileNameW");
    OwnedHandle file(CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (file.get() == nullptr) fail("CreateFileW");
    HANDLE child_end;
    if (!DuplicateHandle(GetCurrentProcess(), file.get(), GetCurrentProcess(), &child_end, child_access, FALSE, 0)) {
        fail("DuplicateHandle");
    }
    return {OwnedHandle(child_end), std::move(file)};
}

bool write_all(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!WriteFile(handle, bytes.data(), size, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Far beyond any read of the program; a program that stops reading only
// ends the pacing.
constexpr ULONGLONG piece_time_limit_ms = 60'000;

// Until the bytes in the pipe behind `watch` (a second read end that never
// reads) are taken.
void wait_until_read(HANDLE watch) {
    const ULONGLONG limit = GetTickCount64() + piece_time_limit_ms;
    DWORD left = 0;
    while (PeekNamedPipe(watch, nullptr, 0, nullptr, &left, nullptr) && left > 0 && GetTickCount64() < limit) {
        Sleep(1);
    }
}

// The launch's pieces one at a time, each once the one before is read, then
// the rest of the input.
void feed_paced(HANDLE pipe, HANDLE watch, const Launch& launch) {
    std::string_view input = launch.input;
    for (const std::size_t size : launch.pieces) {
        const std::string_view piece = input.substr(0, size);
        input.remove_prefix(piece.size());
        if (!write_all(pipe, piece)) return;
        wait_until_read(watch);
    }
    (void)write_all(pipe, input);
}

// Up to the end of the file or of the pipe.
std::string read_all(HANDLE handle) {
    std::string bytes;
    char chunk[65536];
    DWORD read = 0;
    while (ReadFile(handle, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
    return bytes;
}

void rewind(HANDLE file) {
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) fail("SetFilePointerEx");
}

// Where a kind of handle exists on POSIX only.
[[noreturn]] void not_here(std::string_view what) {
    throw std::runtime_error(std::string(what) + " is no handle a Windows test gives");
}

Stream input_stream(const Launch& launch) {
    switch (launch.input_kind) {
    case Input::pipe:
    case Input::paced_pipe: return pipe_stream(true);
    case Input::file:
    case Input::write_only_file: {
        Stream file = file_stream(launch.input_kind == Input::file ? GENERIC_READ : GENERIC_WRITE);
        if (!write_all(file.our_end.get(), launch.input)) fail("WriteFile");
        rewind(file.our_end.get());
        return file;
    }
    case Input::null_device: {
        OwnedHandle device(
            CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        if (device.get() == nullptr) fail("CreateFileW NUL");
        return {std::move(device), {}};
    }
    case Input::closed: return {};
    case Input::late_pipe: not_here("a late pipe");
    case Input::directory: not_here("a directory");
    }
    return {};
}

Stream output_stream(Output kind) {
    switch (kind) {
    case Output::pipe: return pipe_stream(false);
    case Output::file: return file_stream(GENERIC_WRITE);
    case Output::closed: return {};
    case Output::reader_gone: {
        Stream pipe = pipe_stream(false);
        pipe.our_end.reset();
        return pipe;
    }
    case Output::full_device: not_here("a full device");
    case Output::read_only_file: not_here("a read-only output file");
    }
    return {};
}

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), units);
    return text;
}

// Each word quoted, as the start-up code splits a command line, the program
// by the name that CreateProcessW is given; the tests' words hold no quote
// of their own.
std::wstring command_line(const std::wstring& program, const std::vector<std::string>& arguments) {
    std::wstring line = L"\"" + program + L"\"";
    for (const std::string& word : arguments) {
        if (word.find('"') != std::string::npos) throw std::runtime_error("a quote inside a word: " + word);
        line += L" \"" + wide(word) + L"\"";
    }
    return line;
}

// This process's environment without the stack-trace setting, then the
// launch's own: a block of NUL-ended entries and one more NUL.
std::wstring environment_block(const std::vector<std::string>& added) {
    constexpr std::wstring_view setting = L"SUM64_STACK_TRACE=";
    std::wstring block;
    wchar_t* const inherited = GetEnvironmentStringsW();
    if (inherited == nullptr) fail("GetEnvironmentStringsW");
    for (const wchar_t* entry = inherited; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        // Names are the same whatever their case.
        if (_wcsnicmp(entry, setting.data(), setting.size()) != 0) block.append(entry).push_back(L'\0');
    }
    FreeEnvironmentStringsW(inherited);
    for (const std::string& entry : added) block.append(wide(entry)).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

// The child gets exactly these handles. They are inheritable only for the one
// CreateProcessW call, so no pipe end leaks into another child and holds its
// pipe open. No process, and the call's error, when it fails.
OwnedHandle start(const Launch& launch, HANDLE input, HANDLE output, HANDLE errors, DWORD& start_error) {
    if (launch.command.empty()) throw std::runtime_error("no program to run");
    if (launch.prepare_child != nullptr) throw std::runtime_error("a Windows child runs no hook before its start");
    const std::wstring program = wide(native_path(launch.command.front()));
    std::wstring line = command_line(program, {launch.command.begin() + 1, launch.command.end()});
    std::wstring environment = environment_block(launch.environment);
    const HANDLE handles[] = {input, output, errors};
    for (const HANDLE handle : handles) {
        if (handle != nullptr && !SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
            fail("SetHandleInformation");
        }
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &process);
    start_error = GetLastError();
    for (const HANDLE handle : handles) {
        if (handle != nullptr) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    }
    if (!started) return {};
    CloseHandle(process.hThread);
    return OwnedHandle(process.hProcess);
}

constexpr std::int64_t fail_fast_status = 0xC0000409;       // STATUS_STACK_BUFFER_OVERRUN
constexpr std::int64_t stack_overflow_status = 0xC00000FD;  // STATUS_STACK_OVERFLOW

// Now and then Wine fails a start before the child runs any code of ours: the
// new process cannot map its shared user data (c0000018, on standard error
// with WINEDEBUG=err+virtual) and dies, which CreateProcessW reports as
// ERROR_INTERNAL_ERROR. Such a start, and only such, is made again, with new
// handles.
constexpr int start_attempts = 3;

// What the started child wrote and how it ended.
Outcome outcome_of(const Launch& launch, const OwnedHandle& process, Stream& input, Stream& output, Stream& errors) {
    // A second read end, which never reads, tells when a paced piece is taken.
    OwnedHandle watch;
    if (launch.input_kind == Input::paced_pipe) {
        HANDLE duplicate;
        if (!DuplicateHandle(GetCurrentProcess(), input.child_end.get(), GetCurrentProcess(), &duplicate, 0, FALSE,
                             DUPLICATE_SAME_ACCESS)) {
            fail("DuplicateHandle");
        }
        watch = OwnedHandle(duplicate);
    }
    // Only the child holds its ends now, so its exit ends the pipes.
    input.child_end.reset();
    output.child_end.reset();
    errors.child_end.reset();

    // Feeding and draining at once, so that no pipe fills up while the child
    // waits on another.
    Outcome outcome;
    std::thread feeder;
    std::thread output_drain;
    std::thread error_drain;
    if (launch.input_kind == Input::pipe) {
        feeder = std::thread([&] {
            (void)write_all(input.our_end.get(), launch.input);
            input.our_end.reset();
        });
    }
    if (launch.input_kind == Input::paced_pipe) {
        feeder = std::thread([&] {
            feed_paced(input.our_end.get(), watch.get(), launch);
            input.our_end.reset();
            watch.reset();
        });
    }
    if (launch.output_kind == Output::pipe) {
        output_drain = std::thread([&] { outcome.output = read_all(output.our_end.get()); });
    }
    if (launch.error_kind == Output::pipe) {
        error_drain = std::thread([&] { outcome.errors = read_all(errors.our_end.get()); });
    }
    const bool timed_out = WaitForSingleObject(process.get(), child_time_limit_ms) == WAIT_TIMEOUT;
    if (timed_out) {
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
    }
    for (std::thread* thread : {&feeder, &output_drain, &error_drain}) {
        if (thread->joinable()) thread->join();
    }
    if (timed_out) throw std::runtime_error("the program did not end in time");
    DWORD status = 0;
    GetExitCodeProcess(process.get(), &status);
    outcome.status = status;

    if (launch.output_kind == Output::file) {
        rewind(output.our_end.get());
        outcome.output = read_all(output.our_end.get());
    }
    if (launch.error_kind == Output::file) {
        rewind(errors.our_end.get());
        outcome.errors = read_all(errors.our_end.get());
    }
    return outcome;
}

}  // namespace

Outcome run_program(const Launch& launch) {
    for (int attempt = 1;; ++attempt) {
        Stream input = input_stream(launch);
        Stream output = output_stream(launch.output_kind);
        Stream errors = output_stream(launch.error_kind);
        DWORD start_error = 0;
        const OwnedHandle process =
            start(launch, input.child_end.get(), output.child_end.get(), errors.child_end.get(), start_error);
        if (process.get() != nullptr) return outcome_of(launch, process, input, output, errors);
        if (start_error != ERROR_INTERNAL_ERROR || attempt == start_attempts) {
            SetLastError(start_error);
            fail("CreateProcessW");
        }
    }
}

// Wine shows the build host's root as drive Z:.
std::string native_path(const std::string& host_path) {
    if (!host_path.starts_with('/')) return host_path;
    std::string path = "Z:" + host_path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

bool ended_by_abort(const Outcome& outcome) { return outcome.status == fail_fast_status; }

bool ended_by_stack_overflow(const Outcome& outcome) { return outcome.status == stack_overflow_status; }

std::string how_it_ended(const Outcome& outcome) {
    char status[16];
    std::snprintf(status, sizeof status, "0x%llX", static_cast<unsigned long long>(outcome.status.value_or(0)));
    return std::string("exited with ") + status;
}

}  // namespace sum64::end_to_end
