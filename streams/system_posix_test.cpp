// The POSIX back end on real descriptors.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "streams/stream_error.hpp"
#include "streams/system.hpp"

namespace sum64 {
namespace {

using namespace std::chrono_literals;

struct NonBlockingPipe {
    int read = -1;
    int write = -1;
    NonBlockingPipe() {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
        read = ends[0];
        write = ends[1];
    }
    ~NonBlockingPipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
};

TEST(PosixSystem, ReadThatWouldBlockWaitsForTheBytes) {
    NonBlockingPipe pipe;
    std::thread writer([&] {
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(::write(pipe.write, "3 4\n", 4), 4);
    });
    char buffer[16];
    const Transfer read = platform_system().read_bytes(Handle{static_cast<std::uintptr_t>(pipe.read)}, buffer);
    writer.join();
    ASSERT_EQ(read.outcome, Transfer::Outcome::done);
    EXPECT_EQ(std::string_view(buffer, read.count), "3 4\n");
}

TEST(PosixSystem, ReadThatWouldBlockSeesTheEndOfInput) {
    NonBlockingPipe pipe;
    std::thread writer([&] {
        std::this_thread::sleep_for(50ms);
        ::close(pipe.write);
        pipe.write = -1;
    });
    char buffer[16];
    const Transfer read = platform_system().read_bytes(Handle{static_cast<std::uintptr_t>(pipe.read)}, buffer);
    writer.join();
    EXPECT_EQ(read.outcome, Transfer::Outcome::done);
    EXPECT_EQ(read.count, 0u);
}

TEST(PosixSystem, WriteThatWouldBlockWaitsForRoom) {
    NonBlockingPipe pipe;
    char filler[4096];
    std::memset(filler, 'x', sizeof filler);
    while (::write(pipe.write, filler, sizeof filler) > 0) {
    }
    std::thread reader([&] {
        std::this_thread::sleep_for(50ms);
        char drained[65536];
        while (::read(pipe.read, drained, sizeof drained) > 0) {
        }
    });
    const Transfer written =
        platform_system().write_bytes(Handle{static_cast<std::uintptr_t>(pipe.write)}, std::span("7\n", 2));
    reader.join();
    EXPECT_EQ(written.outcome, Transfer::Outcome::done);
    EXPECT_EQ(written.count, 2u);
}

TEST(PosixSystem, WriteWithoutReaderIsABrokenPipeNotASignal) {
    NonBlockingPipe pipe;
    prepare_platform_system();
    System& system = platform_system();
    ::close(pipe.read);
    pipe.read = -1;
    const Transfer written = system.write_bytes(Handle{static_cast<std::uintptr_t>(pipe.write)}, std::span("7\n", 2));
    EXPECT_EQ(written.outcome, Transfer::Outcome::failed);
    EXPECT_EQ(written.code, EPIPE);
}

TEST(PosixSystem, ClosedDescriptorIsTheInvalidHandleError) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    char buffer[4];
    const Transfer read = platform_system().read_bytes(Handle{static_cast<std::uintptr_t>(fd)}, buffer);
    EXPECT_EQ(read.outcome, Transfer::Outcome::failed);
    EXPECT_EQ(read.code, invalid_handle_error);
    const Transfer written =
        platform_system().write_bytes(Handle{static_cast<std::uintptr_t>(fd)}, std::span("7\n", 2));
    EXPECT_EQ(written.code, invalid_handle_error);
}

// EBADF from an open descriptor is no missing handle.
TEST(PosixSystem, DescriptorOpenTheOtherWayIsAnError) {
    const int reading = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int writing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    char buffer[4];
    const Transfer read = platform_system().read_bytes(Handle{static_cast<std::uintptr_t>(writing)}, buffer);
    const Transfer written =
        platform_system().write_bytes(Handle{static_cast<std::uintptr_t>(reading)}, std::span("7\n", 2));
    ::close(reading);
    ::close(writing);
    EXPECT_EQ(read.outcome, Transfer::Outcome::failed);
    EXPECT_EQ(read.code, EBADF);
    EXPECT_EQ(written.outcome, Transfer::Outcome::failed);
    EXPECT_EQ(written.code, EBADF);
}

TEST(PosixSystem, ErrorTextIsTheSystemText) {
    EXPECT_EQ(platform_system().error_text(ENOSPC), std::strerror(ENOSPC));
    EXPECT_FALSE(platform_system().is_console(Handle{0}));
}

}  // namespace
}  // namespace sum64
