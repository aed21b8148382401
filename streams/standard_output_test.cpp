#include "streams/standard_output.hpp"

#include <gtest/gtest.h>

#include <string>

#include "streams/standard_streams.hpp"
#include "streams/stream_error.hpp"
#include "tests/support/platform_codes.hpp"
#include "tests/support/process_overrides.hpp"
#include "tests/support/scripted_system.hpp"

namespace sum64 {
namespace {

using Call = ScriptedSystem::Call;

class WriterTest : public ::testing::Test {
protected:
    ScriptedSystem system;
    SystemOverride override_{system};
    StandardOutputWriter writer;
};

TEST_F(WriterTest, LineGoesOutInOneWriteWhenItsLineFeedArrives) {
    ASSERT_TRUE(writer.print(system, {"", "7", "\n"}));
    EXPECT_EQ(system.output.written, "7\n");
    ASSERT_EQ(system.writes_to(StandardStream::output), 1u);
    EXPECT_EQ(system.calls.back().size, 2u);

    ASSERT_TRUE(writer.print(system, {"-", "9223372036854775808", "\n"}));
    EXPECT_EQ(system.output.written, "7\n-9223372036854775808\n");
    EXPECT_EQ(system.writes_to(StandardStream::output), 2u);
}

TEST_F(WriterTest, TextWithoutLineFeedWaitsForFinish) {
    ASSERT_TRUE(writer.print(system, {"12", "34"}));
    EXPECT_EQ(system.writes_to(StandardStream::output), 0u);
    writer.finish(system);
    EXPECT_EQ(system.output.written, "1234");
    // After finishing, prints go straight to the system.
    ASSERT_TRUE(writer.print(system, {"5"}));
    EXPECT_EQ(system.output.written, "12345");
}

TEST_F(WriterTest, ShortWritesAreRepeatedUntilAllIsTaken) {
    system.output.write_limit = 1;
    ASSERT_TRUE(writer.print(system, {"-", "42", "\n"}));
    EXPECT_EQ(system.output.written, "-42\n");
    EXPECT_EQ(system.writes_to(StandardStream::output), 4u);
}

TEST_F(WriterTest, ZeroByteWriteFailsAndKeepsTheLineForFinish) {
    system.output.write_limit = 0;
    const auto printed = writer.print(system, {"7", "\n"});
    ASSERT_FALSE(printed);
    EXPECT_EQ(printed.error().kind(), StreamErrorKind::WriteZero);
    EXPECT_EQ(printed.error().text(), "failed to write the buffered data");
    system.output.write_limit.reset();
    writer.finish(system);
    writer.finish(system);
    EXPECT_EQ(system.output.written, "7\n");
}

TEST_F(WriterTest, BrokenPipeFailsAndFinishTriesExactlyOnceMore) {
    system.output.write_error = codes::broken_pipe;
    const auto printed = writer.print(system, {"7", "\n"});
    ASSERT_FALSE(printed);
    EXPECT_TRUE(printed.error().is_os_error(codes::broken_pipe));
    writer.finish(system);
    EXPECT_EQ(system.writes_to(StandardStream::output), 2u);
}

TEST_F(WriterTest, PartOfTheLineTakenThenAnErrorLeavesTheRestCollected) {
    system.fault = [writes = 0](std::size_t, Call call) mutable -> std::optional<Transfer> {
        if (call != Call::write_bytes) return std::nullopt;
        return ++writes == 1 ? Transfer::done(1) : Transfer::failed(codes::of_no_kind);
    };
    ASSERT_FALSE(writer.print(system, {"1", "23", "\n"}));
    system.fault = nullptr;
    writer.finish(system);
    EXPECT_EQ(system.output.written, "123\n");
}

TEST_F(WriterTest, MissingOutputDropsTheLineWithoutAWord) {
    for (const bool lookup_fails : {true, false}) {
        ScriptedSystem silent;
        (lookup_fails ? silent.output.lookup_error : silent.output.write_error) = invalid_handle_error;
        StandardOutputWriter quiet;
        EXPECT_TRUE(quiet.print(silent, {"7", "\n"}));
        quiet.finish(silent);
        EXPECT_EQ(silent.writes_to(StandardStream::output), lookup_fails ? 0u : 1u);
    }
}

TEST_F(WriterTest, LargePiecesGoStraightToTheSystem) {
    const std::string big(3000, 'x');
    ASSERT_TRUE(writer.print(system, {"ab", big}));
    EXPECT_EQ(system.output.written, "ab" + big);
    ASSERT_TRUE(writer.print(system, {"c", big + "\nd"}));
    EXPECT_EQ(system.output.written, "ab" + big + "c" + big + "\n");
    writer.finish(system);
    EXPECT_EQ(system.output.written.back(), 'd');
}

TEST_F(WriterTest, ProcessWidePrintUsesTheInstalledSystem) {
    ASSERT_TRUE(print_to_standard_output({"7", "\n"}));
    finish_standard_output();
    EXPECT_EQ(system.output.written, "7\n");
}

}  // namespace
}  // namespace sum64
