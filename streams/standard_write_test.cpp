#include "streams/standard_write.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "streams/stream_error.hpp"
#include "tests/support/scripted_system.hpp"

namespace sum64 {
namespace {

TEST(WriteToStandardError, RepeatsUntilEveryByteIsTaken) {
    ScriptedSystem system;
    system.error.write_limit = 3;
    ASSERT_TRUE(write_to_standard_error(system, "0123456789"));
    EXPECT_EQ(system.error.written, "0123456789");
    EXPECT_EQ(system.writes_to(StandardStream::error), 4u);
}

TEST(WriteToStandardError, StopsAtTheFirstError) {
    ScriptedSystem zero;
    zero.error.write_limit = 0;
    const auto took_nothing = write_to_standard_error(zero, "abc");
    ASSERT_FALSE(took_nothing);
    EXPECT_EQ(took_nothing.error().kind(), StreamErrorKind::WriteZero);
    EXPECT_EQ(took_nothing.error().text(), "failed to write whole buffer");
    EXPECT_EQ(zero.writes_to(StandardStream::error), 1u);

    // No invalid-handle rule here: a missing standard error is an error.
    ScriptedSystem missing;
    missing.error.lookup_error = invalid_handle_error;
    const auto no_handle = write_to_standard_error(missing, "abc");
    ASSERT_FALSE(no_handle);
    EXPECT_TRUE(no_handle.error().is_os_error(invalid_handle_error));
}

TEST(WriteToStandardError, EmptyRunMakesNoCall) {
    ScriptedSystem system;
    ASSERT_TRUE(write_to_standard_error(system, ""));
    EXPECT_TRUE(system.calls.empty());
}

TEST(WriteStandardHandle, InterruptedWriteIsMadeAgain) {
    ScriptedSystem system;
    system.fault = [](std::size_t number, ScriptedSystem::Call call) -> std::optional<Transfer> {
        if (call == ScriptedSystem::Call::write_bytes && number < 5) return Transfer{Transfer::Outcome::interrupted};
        return std::nullopt;
    };
    const auto written = write_standard_handle(system, StandardStream::output, "7\n");
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, 2u);
    EXPECT_EQ(system.output.written, "7\n");
}

TEST(WriteStandardHandle, WriteLeftPendingEndsAtOnce) {
    ScriptedSystem system;
    system.fault = [](std::size_t, ScriptedSystem::Call call) -> std::optional<Transfer> {
        if (call == ScriptedSystem::Call::write_bytes) return Transfer{Transfer::Outcome::pending};
        return std::nullopt;
    };
    EXPECT_THROW((void)write_standard_handle(system, StandardStream::output, "7\n"), ScriptedAbort);
    EXPECT_EQ(system.output.written, "");
}

}  // namespace
}  // namespace sum64
