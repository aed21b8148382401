#include "streams/standard_input.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "streams/scripted_system.hpp"
#include "streams/standard_streams.hpp"

namespace sum64 {
namespace {

constexpr std::string_view invalid_utf8 = "stream did not contain valid UTF-8";

struct ReadOutcome {
    std::expected<std::size_t, StreamError> result;
    std::string line;
};

class ReaderTest : public ::testing::Test {
protected:
    ReadOutcome read(std::string_view existing = {}) {
        TextBuffer line;
        line.append(std::span(existing.data(), existing.size()));
        auto result = reader->read_line(system, line);
        return {result, std::string(line.data(), line.size())};
    }

    ScriptedSystem system;
    SystemOverride override_{system};
    std::unique_ptr<StandardInputReader> reader = std::make_unique<StandardInputReader>();
};

TEST_F(ReaderTest, TakesTheFirstLineWithItsLineFeed) {
    struct Case {
        std::string input;
        std::size_t count;
        std::string line;
    };
    for (const Case& c : {Case{"", 0, ""}, Case{"3 4", 3, "3 4"}, Case{"3 4\r\n", 5, "3 4\r\n"},
                          Case{"1 2\n3 4\n", 4, "1 2\n"}, Case{"\xEF\xBB\xBF" "1\n", 5, "\xEF\xBB\xBF" "1\n"},
                          Case{"1 2\n\xFF\xFE", 4, "1 2\n"}, Case{std::string("\0\x01\n", 3), 3, std::string("\0\x01\n", 3)}}) {
        reader = std::make_unique<StandardInputReader>();
        system.input.input = c.input;
        const auto [result, line] = read();
        ASSERT_TRUE(result) << c.input;
        EXPECT_EQ(*result, c.count);
        EXPECT_EQ(line, c.line);
    }
}

TEST_F(ReaderTest, LongLineComesInRefillsOfTheBufferSize) {
    system.input.input = std::string(500000, '7') + "\n9";
    const auto [result, line] = read();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 500001u);
    EXPECT_EQ(line.size(), 500001u);
    for (const auto& record : system.calls) {
        if (record.call == ScriptedSystem::Call::read_bytes) {
            EXPECT_EQ(record.size, StandardInputReader::buffer_size);
        }
    }
}

TEST_F(ReaderTest, CharacterSplitBetweenRefillsIsJoined) {
    system.input.input = "1\xE3\x80\x80" "2\xF0\x9F\x98\x80\n";
    system.input.read_limit = 2;
    const auto [result, line] = read();
    ASSERT_TRUE(result);
    EXPECT_EQ(line, "1\xE3\x80\x80" "2\xF0\x9F\x98\x80\n");
}

TEST_F(ReaderTest, MalformedLineIsCutBackToItsLengthAtTheCall) {
    for (const std::string bad : {"\xFF\n", "\xC0\xAF", "\xED\xA0\x80\n", "1 2 \xE3\x80"}) {
        reader = std::make_unique<StandardInputReader>();
        system.input.input = bad;
        system.input.read_limit = 1;
        const auto [result, line] = read("kept");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), StreamErrorKind::InvalidData);
        EXPECT_EQ(result.error().text(), invalid_utf8);
        EXPECT_EQ(line, "kept");
    }
}

TEST_F(ReaderTest, MissingOrInvalidHandleIsEmptyInput) {
    system.input.lookup_error = EBADF;
    const ReadOutcome missing = read();
    ASSERT_TRUE(missing.result);
    EXPECT_EQ(*missing.result, 0u);

    system.input.lookup_error.reset();
    system.input.input = "1 2";
    system.input.read_error = EBADF;
    const ReadOutcome invalid = read();
    ASSERT_TRUE(invalid.result);
    EXPECT_EQ(invalid.line, "1 2");
}

TEST_F(ReaderTest, BrokenPipeEndsTheInput) {
    system.input.input = "7 8";
    system.input.read_error = EPIPE;
    const auto [result, line] = read();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 3u);
    EXPECT_EQ(line, "7 8");
}

TEST_F(ReaderTest, ErrorOnTheSecondRefillKeepsWellFormedBytes) {
    system.input.input = "12";
    system.input.read_error = EIO;
    const ReadOutcome kept = read();
    ASSERT_FALSE(kept.result);
    EXPECT_TRUE(kept.result.error().is_os_error(EIO));
    EXPECT_EQ(kept.line, "12");

    // Malformed bytes before the error are cut back, and the error is the read's.
    reader = std::make_unique<StandardInputReader>();
    system.input.input = "1\xE3";
    const ReadOutcome cut = read();
    ASSERT_FALSE(cut.result);
    EXPECT_TRUE(cut.result.error().is_os_error(EIO));
    EXPECT_EQ(cut.line, "");
}

TEST_F(ReaderTest, HandleLookupFailureIsTheError) {
    system.input.lookup_error = EACCES;
    const auto [result, line] = read();
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is_os_error(EACCES));
}

TEST_F(ReaderTest, InterruptedReadIsMadeAgain) {
    system.input.input = "5 6\n";
    system.fault = [](std::size_t number, ScriptedSystem::Call call) -> std::optional<Transfer> {
        if (call == ScriptedSystem::Call::read_bytes && number < 6) return Transfer{Transfer::Outcome::interrupted};
        return std::nullopt;
    };
    const auto [result, line] = read();
    ASSERT_TRUE(result);
    EXPECT_EQ(line, "5 6\n");
}

TEST_F(ReaderTest, ReadLeftPendingWritesTheNoticeAndEndsAtOnce) {
    system.fault = [](std::size_t, ScriptedSystem::Call call) -> std::optional<Transfer> {
        if (call == ScriptedSystem::Call::read_bytes) return Transfer{Transfer::Outcome::pending};
        return std::nullopt;
    };
    EXPECT_THROW(read(), ScriptedAbort);
    EXPECT_EQ(system.error.written,
              "fatal runtime error: I/O error: operation failed to complete synchronously, aborting\n");
}

}  // namespace
}  // namespace sum64
