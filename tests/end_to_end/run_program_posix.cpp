// The POSIX side of run_program: fork, the ends moved onto 0..2, execve.
#include "tests/end_to_end/run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace sum64::end_to_end {
namespace {

// A cross build names the emulator that runs the target's programs; a
// native build runs them itself.
constexpr std::string_view emulator = SUM64_EMULATOR;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        check(::pipe2(ends, O_CLOEXEC) == 0, "pipe2");
        read = ends[0];
        write = ends[1];
    }
};

void close_if_open(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A new file, open for reading and writing, and its name.
int new_file(std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    name = std::string(dir != nullptr ? dir : "/tmp") + "/sum64-test-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    check(fd >= 0, "mkostemp");
    return fd;
}

// A file of the given bytes, already unlinked, open for reading.
int file_holding(const std::string& bytes) {
    std::string name;
    const int fd = new_file(name);
    ::unlink(name.c_str());
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        check(n > 0, "write input file");
        written += static_cast<std::size_t>(n);
    }
    check(::lseek(fd, 0, SEEK_SET) == 0, "lseek");
    return fd;
}

// An empty file, already unlinked: the program's end open in one direction
// only, as a shell's `>file` or `<file` opens it, and `read_back` for the test.
int empty_file_open_for(int direction, int& read_back) {
    std::string name;
    read_back = new_file(name);
    const int fd = ::open(name.c_str(), direction | O_CLOEXEC);
    ::unlink(name.c_str());
    check(fd >= 0, "open empty file");
    return fd;
}

std::vector<std::string> environment_for(const Launch& launch) {
    // A preloaded library (libfaketime, which a reproducibility check's time
    // variation preloads) may open a file before main, and would be given a
    // standard descriptor that the case leaves closed.
    const bool leaves_one_closed = launch.input_kind == Input::closed || launch.output_kind == Output::closed ||
                                   launch.error_kind == Output::closed;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "SUM64_STACK_TRACE=", 18) == 0) continue;
        if (leaves_one_closed && std::strncmp(*entry, "LD_PRELOAD=", 11) == 0) continue;
        environment.emplace_back(*entry);
    }
    environment.insert(environment.end(), launch.environment.begin(), launch.environment.end());
    return environment;
}

// The child's end for an output stream: -1 to leave the descriptor closed.
// A file's bytes are read back through `read_back` once the program ends.
int output_end(Output kind, Pipe& capture, int& read_back) {
    switch (kind) {
    case Output::pipe: return capture.write;
    case Output::file: return empty_file_open_for(O_WRONLY, read_back);
    case Output::read_only_file: return empty_file_open_for(O_RDONLY, read_back);
    case Output::closed: return -1;
    case Output::full_device: {
        const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        check(fd >= 0, "open /dev/full");
        return fd;
    }
    case Output::reader_gone: close_if_open(capture.read); return capture.write;
    }
    return -1;
}

std::string everything_in(int fd) {
    std::string bytes;
    char chunk[65536];
    for (ssize_t n; (n = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(bytes.size()))) > 0;) {
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
}

// Far beyond any read of the program; a program that stops reading only
// ends the pacing.
constexpr auto piece_time_limit = std::chrono::seconds(60);

// Until the bytes in the pipe behind `watch` (a second read end that never
// reads) are taken.
void wait_until_read(int watch) {
    const auto limit = std::chrono::steady_clock::now() + piece_time_limit;
    int left = 0;
    while (::ioctl(watch, FIONREAD, &left) == 0 && left > 0 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) return false;  // the program stopped reading
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The launch's pieces one at a time, each once the one before is read, then
// the rest of the input.
void feed_paced(int fd, int watch, const Launch& launch) {
    std::string_view input = launch.input;
    for (const std::size_t size : launch.pieces) {
        const std::string_view piece = input.substr(0, size);
        input.remove_prefix(piece.size());
        if (!write_all(fd, piece)) return;
        wait_until_read(watch);
    }
    write_all(fd, input);
}

void drain(Pipe& out, Pipe& err, std::string& output, std::string& errors) {
    pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    std::string* sinks[2] = {&output, &errors};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (::poll(fds, 2, -1) < 0) {
            check(errno == EINTR, "poll");
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char chunk[65536];
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
}

// The emulator adds a line of its own after the program's errors when the
// program dies by a signal; that line is not the program's.
void drop_emulator_notice(std::string& errors) {
    constexpr std::string_view notice = "qemu: uncaught target signal ";
    const std::size_t start = errors.rfind(notice);
    if (start == std::string::npos || (start > 0 && errors[start - 1] != '\n')) return;
    if (errors.find('\n', start) == errors.size() - 1) errors.erase(start);
}

}  // namespace

Outcome run_program(const Launch& launch) {
    // A program that stops reading early must not end the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    Pipe in, out, err;
    int input_end = -1;
    int paced_watch = -1;
    switch (launch.input_kind) {
    case Input::pipe: input_end = in.read; break;
    case Input::paced_pipe:
        paced_watch = ::fcntl(in.read, F_DUPFD_CLOEXEC, 3);
        check(paced_watch >= 0, "fcntl");
        input_end = in.read;
        break;
    case Input::late_pipe:
        check(::fcntl(in.read, F_SETFL, O_NONBLOCK) == 0, "fcntl");
        input_end = in.read;
        break;
    case Input::file: input_end = file_holding(launch.input); break;
    case Input::null_device:
        input_end = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        check(input_end >= 0, "open /dev/null");
        break;
    case Input::closed: break;
    case Input::directory:
        input_end = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        check(input_end >= 0, "open /");
        break;
    case Input::write_only_file: {
        int unused = -1;
        input_end = empty_file_open_for(O_WRONLY, unused);
        ::close(unused);
        break;
    }
    }
    int output_file = -1;
    int error_file = -1;
    const int output_fd = output_end(launch.output_kind, out, output_file);
    const int error_fd = output_end(launch.error_kind, err, error_file);

    std::vector<std::string> environment = environment_for(launch);
    std::vector<std::string> command = launch.command;
    const bool emulated = !emulator.empty() && launch.of_the_target;
    if (emulated) command.insert(command.begin(), std::string(emulator));
    std::vector<char*> argv, envp;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    check(child >= 0, "fork");
    if (child == 0) {
        const int targets[3] = {input_end, output_fd, error_fd};
        // Move the ends clear of 0..2 first, so no dup2 overwrites another.
        int moved[3];
        for (int i = 0; i < 3; ++i) moved[i] = targets[i] >= 0 ? ::fcntl(targets[i], F_DUPFD_CLOEXEC, 3) : -1;
        for (int i = 0; i < 3; ++i) {
            if (moved[i] >= 0) {
                ::dup2(moved[i], i);
            } else {
                ::close(i);
            }
        }
        if (launch.prepare_child != nullptr) launch.prepare_child();
        ::execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    const bool piped = launch.input_kind == Input::pipe || launch.input_kind == Input::late_pipe ||
                       launch.input_kind == Input::paced_pipe;
    if (piped) {
        close_if_open(in.read);
    } else if (input_end >= 0) {
        ::close(input_end);
    }
    const auto is_own_file = [](Output kind) {
        return kind == Output::full_device || kind == Output::file || kind == Output::read_only_file;
    };
    if (is_own_file(launch.output_kind)) ::close(output_fd);
    if (is_own_file(launch.error_kind)) ::close(error_fd);
    close_if_open(out.write);
    close_if_open(err.write);
    close_if_open(in.read);

    std::thread feeder([&] {
        if (launch.input_kind == Input::late_pipe) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (paced_watch >= 0) {
            feed_paced(in.write, paced_watch, launch);
        } else if (piped) {
            write_all(in.write, launch.input);
        }
        close_if_open(in.write);
        close_if_open(paced_watch);
    });
    Outcome outcome;
    drain(out, err, outcome.output, outcome.errors);
    feeder.join();

    int status = 0;
    check(::waitpid(child, &status, 0) == child, "waitpid");
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    if (output_file >= 0) {
        outcome.output = everything_in(output_file);
        ::close(output_file);
    }
    if (error_file >= 0) {
        outcome.errors = everything_in(error_file);
        ::close(error_file);
    }
    if (emulated && outcome.signal != 0) drop_emulator_notice(outcome.errors);
    return outcome;
}

std::string native_path(const std::string& host_path) { return host_path; }

bool ended_by_abort(const Outcome& outcome) { return !outcome.status && outcome.signal == SIGABRT; }

bool ended_by_stack_overflow(const Outcome& outcome) { return !outcome.status && outcome.signal == SIGSEGV; }

std::string how_it_ended(const Outcome& outcome) {
    return outcome.status ? "exited with " + std::to_string(*outcome.status)
                          : "ended by signal " + std::to_string(outcome.signal);
}

}  // namespace sum64::end_to_end
