// Layer diagnostics/.
// POSIX side of the contained reader: a child forked at the first name a
// trace asks for (it shares the program's addresses, so it needs nothing
// but the address to read), two pipes, and a deadline that the trace keeps
// with poll. The child runs under limits of its own (address space, CPU time,
// no core file) with the default action for every fault, so a fault or a
// limit ends only the child; the trace then writes the frames it has left by
// their addresses.
#include "diagnostics/contained_reader.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace sum64 {
namespace {

// A name longer than the demangler takes is written as it is, and a file name
// is cut at a position line's capacity: more of either is never shown.
constexpr std::size_t name_capacity = 4096;
constexpr std::size_t file_capacity = 2048;

// The CPU time of the child, in whole seconds: a backstop to the deadline
// for a child whose trace has ended without it, such as one whose parent was
// killed while it read.
constexpr rlim_t reader_cpu_seconds = reader_time_limit_ms / 1000 + 1;

// One frame on the answer pipe, followed by its name and file name; a record
// with `is_last` set ends the answer for an address.
struct FrameRecord {
    std::uint32_t name_size = 0;
    std::uint32_t file_size = 0;
    std::uint32_t line = 0;
    std::uint32_t is_last = 0;
};

struct ReaderProcess {
    pid_t pid = -1;
    int requests = -1;  // the addresses, written by the trace
    int answers = -1;   // the frames, read by the trace
    std::int64_t time_left_ns = reader_time_limit_ms * 1'000'000;
    bool failed = false;  // in this trace: no reader is started again
};

constinit ReaderProcess reader;

std::int64_t now_ns() noexcept {
    timespec time{};
    (void)::clock_gettime(CLOCK_MONOTONIC, &time);
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

bool write_whole(int fd, const void* bytes, std::size_t size) noexcept {
    const auto* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        next += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// ---- The child's side. ----

bool read_whole(int fd, void* bytes, std::size_t size) noexcept {
    auto* next = static_cast<char*>(bytes);
    while (size > 0) {
        const ssize_t got = ::read(fd, next, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        next += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// The size of the child's address space, from the first field of statm.
bool mapped_bytes(std::uint64_t& bytes) noexcept {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::array<char, 128> text{};
    const ssize_t got = ::read(fd, text.data(), text.size() - 1);
    ::close(fd);
    std::uint64_t pages = 0;
    ssize_t at = 0;
    for (; at < got && text[static_cast<std::size_t>(at)] >= '0' && text[static_cast<std::size_t>(at)] <= '9'; ++at) {
        pages = pages * 10 + static_cast<std::uint64_t>(text[static_cast<std::size_t>(at)] - '0');
    }
    bytes = pages * static_cast<std::uint64_t>(::getpagesize());
    return at > 0;
}

// The child's limits, set before it reads anything; false when one cannot
// be set, and then the child reads nothing.
bool limit_reader() noexcept {
    // A child that a debug file ends leaves no core file behind.
    (void)::prctl(PR_SET_DUMPABLE, 0);
    const rlimit no_core{0, 0};
    const rlimit cpu{reader_cpu_seconds, reader_cpu_seconds + 1};
    std::uint64_t mapped = 0;
    rlimit memory{};
    if (::setrlimit(RLIMIT_CORE, &no_core) != 0 || ::setrlimit(RLIMIT_CPU, &cpu) != 0 || !mapped_bytes(mapped) ||
        ::getrlimit(RLIMIT_AS, &memory) != 0) {
        return false;
    }
    const std::uint64_t wanted = mapped + reader_memory_limit;
    if (memory.rlim_max == RLIM_INFINITY || wanted < memory.rlim_max) memory.rlim_cur = static_cast<rlim_t>(wanted);
    if (::setrlimit(RLIMIT_AS, &memory) != 0) return false;
    // The program's handlers (the stack-overflow notice) are the program's:
    // a fault of the reader is its own end and no one else's.
    for (const int signal_number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) (void)::signal(signal_number, SIG_DFL);
    return true;
}

// The child keeps only its two pipes: a descriptor of the program (standard
// error, a pipe a test waits on) kept open would outlive the program.
void close_other_descriptors(int first, int second) noexcept {
    const unsigned low = static_cast<unsigned>(std::min(first, second));
    const unsigned high = static_cast<unsigned>(std::max(first, second));
    // The ranges [from, end) below, between and above the two, where they
    // hold any (a pipe takes descriptor 0 where standard input was closed).
    const unsigned ranges[][2] = {{0, low}, {low + 1, high}, {high + 1, ~0u}};
    for (const auto& [from, end] : ranges) {
        if (from >= end || ::close_range(from, end - 1, 0) == 0) continue;
        // Without close_range (an older kernel, an emulator): as many as may be open.
        rlimit open_files{};
        const rlim_t limit = ::getrlimit(RLIMIT_NOFILE, &open_files) == 0 ? open_files.rlim_cur : 1024;
        const unsigned stop = static_cast<unsigned>(std::min<rlim_t>({limit, end, 65536}));
        for (unsigned fd = from; fd < stop; ++fd) (void)::close(static_cast<int>(fd));
    }
}

// Sends each frame the reader hands over.
class AnswerWriter final : public CodeFrameTaker {
public:
    explicit AnswerWriter(int fd) noexcept : fd_(fd) {}

    bool take(const CodeFrame& frame) noexcept override {
        const std::string_view name = frame.name.substr(0, name_capacity);
        const std::string_view file = frame.file.substr(0, file_capacity);
        const FrameRecord record{static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(file.size()),
                                 frame.line, 0};
        return write_whole(fd_, &record, sizeof record) && write_whole(fd_, name.data(), name.size()) &&
               write_whole(fd_, file.data(), file.size());
    }
    bool finish() const noexcept {
        const FrameRecord last{0, 0, 0, 1};
        return write_whole(fd_, &last, sizeof last);
    }

private:
    int fd_;
};

[[noreturn]] void serve(int requests, int answers, DescribeInPlace describe) noexcept {
    close_other_descriptors(requests, answers);
    if (limit_reader()) {
        std::uintptr_t address = 0;
        while (read_whole(requests, &address, sizeof address)) {
            AnswerWriter writer(answers);
            describe(address, writer);
            if (!writer.finish()) break;
        }
    }
    ::_exit(0);
}

// ---- The trace's side. ----

void stop_reader() noexcept {
    if (reader.pid > 0) {
        (void)::kill(reader.pid, SIGKILL);
        while (::waitpid(reader.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (int* const fd : {&reader.requests, &reader.answers}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    reader.pid = -1;
    reader.failed = true;
}

bool start_reader(DescribeInPlace describe) noexcept {
    if (reader.pid > 0) return true;
    if (reader.failed) return false;
    reader.failed = true;  // until it runs
    int requests[2];
    int answers[2];
    if (::pipe2(requests, O_CLOEXEC) != 0) return false;
    if (::pipe2(answers, O_CLOEXEC) != 0) {
        ::close(requests[0]);
        ::close(requests[1]);
        return false;
    }
    // Without the handlers of fork: the child calls none of what they guard
    // (no heap memory), and another thread may hold their locks.
    const pid_t pid = ::_Fork();
    if (pid == 0) serve(requests[0], answers[1], describe);
    ::close(requests[0]);
    ::close(answers[1]);
    if (pid < 0) {
        ::close(requests[1]);
        ::close(answers[0]);
        return false;
    }
    reader.pid = pid;
    reader.requests = requests[1];
    reader.answers = answers[0];
    reader.failed = false;
    return true;
}

// Reads exactly `size` bytes of the answer within the time the trace has
// left; false at the end of the pipe or of the time.
bool read_answer(void* bytes, std::size_t size) noexcept {
    auto* next = static_cast<char*>(bytes);
    while (size > 0) {
        if (reader.time_left_ns <= 0) return false;
        pollfd answer{reader.answers, POLLIN, 0};
        const std::int64_t before = now_ns();
        const int ready = ::poll(&answer, 1, static_cast<int>((reader.time_left_ns + 999'999) / 1'000'000));
        reader.time_left_ns -= now_ns() - before;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t got = ::read(reader.answers, next, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        next += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

void describe_contained(std::uintptr_t address, CodeFrameTaker& taker, DescribeInPlace describe) noexcept {
    if (!start_reader(describe)) return;
    if (!write_whole(reader.requests, &address, sizeof address)) return stop_reader();
    std::array<char, name_capacity + file_capacity> text;
    bool taking = true;
    for (;;) {
        FrameRecord record;
        if (!read_answer(&record, sizeof record) || record.name_size > name_capacity ||
            record.file_size > file_capacity) {
            return stop_reader();
        }
        if (record.is_last != 0) return;
        if (!read_answer(text.data(), record.name_size + record.file_size)) return stop_reader();
        const CodeFrame frame{
            {text.data(), record.name_size}, {text.data() + record.name_size, record.file_size}, record.line};
        // The rest of the answer is read all the same, to keep the pipe in step.
        taking = taking && taker.take(frame);
    }
}

void end_contained_reader() noexcept {
    stop_reader();
    reader.failed = false;
    reader.time_left_ns = reader_time_limit_ms * 1'000'000;
}

}  // namespace sum64
