#include "streams/standard_input.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "streams/standard_streams.hpp"
#include "streams/stream_error.hpp"
#include "tests/support/platform_codes.hpp"
#include "tests/support/process_overrides.hpp"
#include "tests/support/recorded_line.hpp"
#include "tests/support/scripted_system.hpp"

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
        RecordedLine line;
        line.text.append(std::span(existing.data(), existing.size()));
        auto result = reader->read_line(system, line);
        return {result, line.kept()};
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
    for (const Case& c :
         {Case{"", 0, ""}, Case{"3 4", 3, "3 4"}, Case{"3 4\r\n", 5, "3 4\r\n"}, Case{"1 2\n3 4\n", 4, "1 2\n"},
          Case{"\xEF\xBB\xBF"
               "1\n",
               5,
               "\xEF\xBB\xBF"
               "1\n"},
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

// Bytes after the first line feed of a refill stay with the reader: a second
// read hands them out before it reads again, whichever refill held the line
// feed and wherever in it.
TEST_F(ReaderTest, BytesAfterTheLineFeedAreKeptForTheNextRead) {
    for (const std::size_t limit : {1u, 2u, 4u, 7u, 9u, 64u}) {
        reader = std::make_unique<StandardInputReader>();
        system.calls.clear();
        system.input.input = "12 34\n5\n6 78";
        system.input.read_limit = limit;
        RecordedLine first;
        const auto first_count = reader->read_line(system, first);
        ASSERT_TRUE(first_count) << limit;
        EXPECT_EQ(*first_count, 6u) << limit;
        EXPECT_EQ(first.kept(), "12 34\n") << limit;
        const std::size_t reads_for_first = system.calls.size();

        RecordedLine second;
        second.text.append(std::span("x", 1));
        ASSERT_TRUE(reader->read_line(system, second)) << limit;
        EXPECT_EQ(second.kept(), "x5\n") << limit;
        // The second line came whole with the first refill: no read for it.
        if (limit >= 8) {
            EXPECT_EQ(system.calls.size(), reads_for_first) << limit;
        }

        RecordedLine third;
        ASSERT_TRUE(reader->read_line(system, third)) << limit;
        EXPECT_EQ(third.kept(), "6 78") << limit;
        for (const auto& record : system.calls) {
            if (record.call == ScriptedSystem::Call::read_bytes) {
                EXPECT_EQ(record.size, StandardInputReader::buffer_size) << limit;
            }
        }
    }
}

TEST_F(ReaderTest, CharacterSplitBetweenRefillsIsJoined) {
    system.input.input =
        "1\xE3\x80\x80"
        "2\xF0\x9F\x98\x80\n";
    system.input.read_limit = 2;
    const auto [result, line] = read();
    ASSERT_TRUE(result);
    EXPECT_EQ(line,
              "1\xE3\x80\x80"
              "2\xF0\x9F\x98\x80\n");
}

// Each piece is handed on as it is read, while the line is still open; the
// whole line once more when it has ended, well-formed and without a read
// failure. The line drops what the taker lets go of, and the bytes after
// the line feed stay with the reader all the same.
TEST_F(ReaderTest, PiecesAreHandedOnAsTheyArrive) {
    using Handing = RecordedLine::Handing;
    struct Case {
        std::string input;
        std::size_t read_limit;
        std::optional<std::size_t> keep;
        std::vector<Handing> handings;
        std::string kept;
    };
    for (const Case& c : {
             Case{"12 345 6\n7",
                  4,
                  std::nullopt,
                  {{"12 3", false}, {"12 345 6", false}, {"12 345 6\n", true}},
                  "12 345 6\n"},
             Case{"12 345 6\n7", 4, 1, {{"12 3", false}, {"345 6", false}, {"6\n", true}}, "\n"},
             Case{"12 345 6", 4, 0, {{"12 3", false}, {"45 6", false}, {"", true}}, ""},
             Case{"3 4\n", 64, 0, {{"3 4\n", true}}, ""},
             Case{"", 64, std::nullopt, {{"", true}}, ""},
         }) {
        reader = std::make_unique<StandardInputReader>();
        system.input.input = c.input;
        system.input.read_limit = c.read_limit;
        RecordedLine line(c.keep);
        const auto result = reader->read_line(system, line);
        ASSERT_TRUE(result) << c.input;
        EXPECT_EQ(*result, c.input.size() - (c.input.ends_with("7") ? 1 : 0)) << c.input;
        EXPECT_EQ(line.handings, c.handings) << c.input;
        EXPECT_EQ(line.kept(), c.kept) << c.input;
    }
    // What followed the line feed is the next line's.
    RecordedLine next;
    ASSERT_TRUE(reader->read_line(system, next));
}

// A line that can no longer be well-formed, or whose read failed, is not
// handed on any more, and never as ended: its verdict is the failure.
TEST_F(ReaderTest, NoPieceAfterAFaultAndNoEndAfterAFailure) {
    using Handing = RecordedLine::Handing;
    system.input.input = "1 \xFF 2 3 4 5\n";
    system.input.read_limit = 2;
    RecordedLine malformed(0);
    const auto cut = reader->read_line(system, malformed);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().text(), invalid_utf8);
    EXPECT_EQ(malformed.handings, (std::vector<Handing>{{"1 ", false}}));
    EXPECT_EQ(malformed.kept(), "");

    reader = std::make_unique<StandardInputReader>();
    system.input.input = "1 2";
    system.input.read_limit = 64;
    system.input.read_error = codes::of_no_kind;
    RecordedLine failed;
    const auto read = reader->read_line(system, failed);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().is_os_error(codes::of_no_kind));
    EXPECT_EQ(failed.handings, (std::vector<Handing>{{"1 2", false}}));
}

TEST_F(ReaderTest, MalformedLineIsCutBackToItsLengthAtTheCall) {
    struct Case {
        std::string input;
        std::size_t read_limit;
    };
    // Among them a character split between refills and broken in the second,
    // and one whose bad byte shares a refill with the line feed and the next
    // line.
    for (const Case& c : {Case{"\xFF\n", 1}, Case{"\xC0\xAF", 1}, Case{"\xED\xA0\x80\n", 1}, Case{"1 2 \xE3\x80", 1},
                          Case{"1 \xE3\x80"
                               "A 2\n",
                               4},
                          Case{"1 2 \xE3\x80\n", 64}, Case{"\xE3\x80\xFF\n3 4\n", 64}}) {
        reader = std::make_unique<StandardInputReader>();
        system.input.input = c.input;
        system.input.read_limit = c.read_limit;
        const auto [result, line] = read("kept");
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), StreamErrorKind::InvalidData);
        EXPECT_EQ(result.error().text(), invalid_utf8);
        EXPECT_EQ(line, "kept");
    }
}

TEST_F(ReaderTest, MissingOrInvalidHandleIsEmptyInput) {
    system.input.lookup_error = invalid_handle_error;
    const ReadOutcome missing = read();
    ASSERT_TRUE(missing.result);
    EXPECT_EQ(*missing.result, 0u);

    system.input.lookup_error.reset();
    system.input.input = "1 2";
    system.input.read_error = invalid_handle_error;
    const ReadOutcome invalid = read();
    ASSERT_TRUE(invalid.result);
    EXPECT_EQ(invalid.line, "1 2");
}

TEST_F(ReaderTest, BrokenPipeEndsTheInput) {
    system.input.input = "7 8";
    system.input.read_error = codes::broken_pipe;
    const auto [result, line] = read();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 3u);
    EXPECT_EQ(line, "7 8");
}

TEST_F(ReaderTest, ErrorOnTheSecondRefillKeepsWellFormedBytes) {
    system.input.input = "12";
    system.input.read_error = codes::of_no_kind;
    const ReadOutcome kept = read();
    ASSERT_FALSE(kept.result);
    EXPECT_TRUE(kept.result.error().is_os_error(codes::of_no_kind));
    EXPECT_EQ(kept.line, "12");

    // Malformed bytes before the error are cut back, and the error is the read's.
    reader = std::make_unique<StandardInputReader>();
    system.input.input = "1\xE3";
    const ReadOutcome cut = read();
    ASSERT_FALSE(cut.result);
    EXPECT_TRUE(cut.result.error().is_os_error(codes::of_no_kind));
    EXPECT_EQ(cut.line, "");
}

TEST_F(ReaderTest, HandleLookupFailureIsTheError) {
    system.input.lookup_error = codes::permission_denied;
    const auto [result, line] = read();
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is_os_error(codes::permission_denied));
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
