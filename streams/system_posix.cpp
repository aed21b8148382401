// Layer streams/.
// POSIX side of the system seam. A terminal is read and written as a file;
// errno values stand in for the Windows codes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "streams/stream_error.hpp"
#include "streams/system.hpp"

namespace sum64 {
namespace {

int descriptor(Handle handle) noexcept { return static_cast<int>(handle.value); }

// EBADF from a descriptor that is not open is the missing handle; from one
// that is open in the other direction (`1<file`) it is a real error.
OsErrorCode failure_code(int fd, int code) noexcept {
    if (code == EBADF && ::fcntl(fd, F_GETFD) < 0) return invalid_handle_error;
    return code;
}

// One read or write; a descriptor that would block is waited for once.
template <class Call>
Transfer transfer(int fd, short events, Call call) noexcept {
    for (bool waited = false;; waited = true) {
        const ssize_t moved = call();
        if (moved >= 0) return Transfer::done(static_cast<std::size_t>(moved));
        const int code = errno;
        if (code == EINTR) return {Transfer::Outcome::interrupted};
        if (code != EAGAIN) return Transfer::failed(failure_code(fd, code));
        if (waited) return {Transfer::Outcome::pending};
        pollfd wait_for{fd, events, 0};
        (void)poll(&wait_for, 1, -1);
    }
}

class PosixSystem final : public System {
public:
    std::expected<Handle, OsErrorCode> standard_handle(StandardStream stream) override {
        switch (stream) {
        case StandardStream::input: return Handle{STDIN_FILENO};
        case StandardStream::output: return Handle{STDOUT_FILENO};
        case StandardStream::error: return Handle{STDERR_FILENO};
        }
        std::unreachable();
    }

    bool is_console(Handle) override { return false; }

    Transfer read_bytes(Handle handle, std::span<char> into) override {
        const int fd = descriptor(handle);
        return transfer(fd, POLLIN, [&] { return ::read(fd, into.data(), into.size()); });
    }

    Transfer write_bytes(Handle handle, std::span<const char> bytes) override {
        const int fd = descriptor(handle);
        return transfer(fd, POLLOUT, [&] { return ::write(fd, bytes.data(), bytes.size()); });
    }

    // No console here: is_console() is false, so these are never asked.
    ConsoleRead read_console(Handle, std::span<char16_t>) override { return {false, 0, EBADF}; }
    Transfer write_console(Handle, std::span<const char16_t>) override { return Transfer::failed(EBADF); }
    std::uint32_t console_output_code_page() override { return 65001; }
    std::size_t utf16_to_utf8(std::span<const char16_t>, std::span<char>) override { return 0; }
    std::size_t utf8_to_utf16(std::span<const char>, std::span<char16_t>) override { return 0; }

    std::string error_text(OsErrorCode code) override { return std::strerror(code); }

    [[noreturn]] void fail_fast() override {
        ::signal(SIGABRT, SIG_DFL);
        std::abort();
    }
};

// Built before the program runs, with no guard: the stack-overflow handler
// writes through it, perhaps while the first call is still under way.
constinit PosixSystem posix_system;

}  // namespace

void prepare_platform_system() noexcept {
    // A reader that has gone, or a file grown to its size limit, must show as
    // a failed write, not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

System& platform_system() { return posix_system; }

}  // namespace sum64
