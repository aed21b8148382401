#include "tests/windows/run_program_windows.hpp"

#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

#include "base/windows_api.hpp"
#include "text/white_space.hpp"

namespace sum64::windows_testing {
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

Stream input_stream(const Launch& launch) {
    switch (launch.input_kind) {
    case Input::pipe: return pipe_stream(true);
    case Input::file:
    case Input::write_only_file: {
        Stream file = file_stream(launch.input_kind == Input::file ? GENERIC_READ : GENERIC_WRITE);
        if (!write_all(file.our_end.get(), launch.input)) fail("WriteFile");
        rewind(file.our_end.get());
        return file;
    }
    case Input::nul_device: {
        OwnedHandle device(
            CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        if (device.get() == nullptr) fail("CreateFileW NUL");
        return {std::move(device), {}};
    }
    case Input::none: return {};
    }
    return {};
}

Stream output_stream(Output kind) {
    switch (kind) {
    case Output::pipe: return pipe_stream(false);
    case Output::file: return file_stream(GENERIC_WRITE);
    case Output::none: return {};
    case Output::reader_gone: {
        Stream pipe = pipe_stream(false);
        pipe.our_end.reset();
        return pipe;
    }
    }
    return {};
}

// The child gets exactly these handles. They are inheritable only for the one
// CreateProcessW call, so no pipe end leaks into another child and holds its
// pipe open.
OwnedHandle start(const std::wstring& program, const std::wstring& arguments, HANDLE input, HANDLE output,
                  HANDLE errors) {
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
    std::wstring command_line = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    const BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    const DWORD start_error = GetLastError();
    for (const HANDLE handle : handles) {
        if (handle != nullptr) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    }
    if (!started) {
        SetLastError(start_error);
        fail("CreateProcessW");
    }
    CloseHandle(process.hThread);
    return OwnedHandle(process.hProcess);
}

}  // namespace

Outcome run_program(const Launch& launch) {
    Stream input = input_stream(launch);
    Stream output = output_stream(launch.output_kind);
    Stream errors = output_stream(launch.error_kind);
    const OwnedHandle process =
        start(launch.program, launch.arguments, input.child_end.get(), output.child_end.get(), errors.child_end.get());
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
    if (launch.output_kind == Output::pipe) {
        output_drain = std::thread([&] { outcome.output = read_all(output.our_end.get()); });
    }
    if (launch.error_kind == Output::pipe) {
        error_drain = std::thread([&] { outcome.errors = read_all(errors.our_end.get()); });
    }
    if (WaitForSingleObject(process.get(), child_time_limit_ms) == WAIT_TIMEOUT) {
        outcome.timed_out = true;
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
    }
    for (std::thread* thread : {&feeder, &output_drain, &error_drain}) {
        if (thread->joinable()) thread->join();
    }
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

std::string system_message(std::uint32_t code) {
    wchar_t text[2048];
    DWORD units = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                 2048, nullptr);
    // The texts of the system's table lie in the basic plane, unit by unit.
    while (units > 0 && is_white_space(text[units - 1])) --units;
    if (units == 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

}  // namespace sum64::windows_testing
