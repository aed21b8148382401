// The console paths: reads of UTF-16 units with their surrogates, Ctrl-Z and
// aborted reads, and writes converted from UTF-8, through the scripted system.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "streams/standard_input.hpp"
#include "streams/standard_streams.hpp"
#include "streams/standard_write.hpp"
#include "sum/main.hpp"
#include "tests/support/platform_codes.hpp"
#include "tests/support/process_overrides.hpp"
#include "tests/support/recorded_line.hpp"
#include "tests/support/scripted_system.hpp"

namespace sum64 {
namespace {

using Call = ScriptedSystem::Call;
using Planned = ScriptedSystem::PlannedConsoleRead;

// Compared whole with the error's text below, so a change of wording in the reader has to be made
// here as well.
constexpr std::string_view unpaired_surrogate =
    "Windows stdin in console mode does not support non-UTF-16 input; encountered unpaired surrogate";
constexpr std::string_view non_utf8_write =
    "Windows stdio in console mode does not support writing non-UTF-8 byte sequences";
// Planned together with a successful read. With no units the reader asks again; with units, those
// units count as typed.
constexpr OsErrorCode operation_aborted = 995;

// Four bytes but two units, so a test that mixes up byte counts and unit counts fails on it.
constexpr std::string_view grinning_face = "\xF0\x9F\x98\x80";  // U+1F600, D83D DE00 in UTF-16

// Sizes in the order the calls were made, so the length of the result is also the number of such
// calls. For console calls the size is in UTF-16 units, not bytes.
std::vector<std::size_t> sizes_of(const ScriptedSystem& system, Call call) {
    std::vector<std::size_t> sizes;
    for (const auto& record : system.calls) {
        if (record.call == call) sizes.push_back(record.size);
    }
    return sizes;
}

class ConsoleReadTest : public ::testing::Test {
protected:
    ConsoleReadTest() { system.input.console = true; }

    struct Outcome {
        std::expected<std::size_t, StreamError> result;
        std::string line;
    };

    // Makes one read_line call against the planned reads. The reader is new each time, so nothing
    // buffered from an earlier case reaches this one, and the call record is cleared so that
    // sizes_of counts this read alone.
    Outcome read(std::vector<Planned> reads) {
        system.console_reads.assign(reads.begin(), reads.end());
        system.calls.clear();
        reader = std::make_unique<StandardInputReader>();
        RecordedLine line;
        auto result = reader->read_line(system, line);
        return {result, line.kept()};
    }

    ScriptedSystem system;
    // Declared after system and so destroyed before it: the override never outlives the object it
    // was given.
    SystemOverride override_{system};
    std::unique_ptr<StandardInputReader> reader;
};

// The expected line is UTF-8. In the failing cases it is what the line had received before the
// error.
struct ReadCase {
    std::string name;
    std::vector<Planned> reads;  // after them, the console answers Ctrl-Z alone
    std::string line;
};

// GCC 12 at -O3 warns that a string's insert or replace below may copy onto
// itself (-Wrestrict), which none does; as an error it failed the Release
// build. CONTRIBUTING.md lists it.
#ifndef __clang__  // clang does not know the warning
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TEST_F(ConsoleReadTest, UnitsBecomeTheLine) {
    const std::u16string high = u"\xD83D";
    const std::u16string low = u"\xDE00";
    // A Ctrl-Z that ends a read is dropped and another read follows, so "12 3" needs a second,
    // empty answer to end the input, while Enter still completes the line. Elsewhere in the text
    // Ctrl-Z is an ordinary character. A read of no units without the abort code is the end: the
    // "3 4" planned after it is never reached. The literal with Ctrl-Z in the middle is in two
    // pieces because the escape would otherwise take in the digit 2.
    const std::vector<ReadCase> cases = {
        {"typed line", {{u"3 4\r\n"}}, "3 4\r\n"},
        {"surrogate pair split across two reads",
         {{u"1 " + high}, {low + u" 2\r\n"}},
         "1 " + std::string(grinning_face) + " 2\r\n"},
        {"pair split, then an aborted read",
         {{u"1" + high}, {u"", true, operation_aborted}, {low + u"\r\n"}},
         "1" + std::string(grinning_face) + "\r\n"},
        {"high surrogate last before the end", {{u"5 6" + high}}, "5 6"},
        {"high surrogate, then Ctrl-Z", {{high + u"\x1A"}}, ""},
        {"Ctrl-Z first", {{u"\x1A"}}, ""},
        {"Ctrl-Z after text, then Ctrl-Z", {{u"12 3\x1A"}, {u"\x1A"}}, "12 3"},
        {"Ctrl-Z after text, then Enter", {{u"12 3\x1A"}, {u"\r\n"}}, "12 3\r\n"},
        {"Ctrl-Z not last",
         {{u"1\x1A"
           u"2 3\r\n"}},
         "1\x1A"
         "2 3\r\n"},
        {"aborted read with no unit",
         {{u"", true, operation_aborted}, {u"", true, operation_aborted}, {u"3 4\r\n"}},
         "3 4\r\n"},
        {"aborted read with units", {{u"7 8\r\n", true, operation_aborted}}, "7 8\r\n"},
        {"empty read", {{u""}, {u"3 4\r\n"}}, ""},
        {"line after the first stays", {{u"1 2\r\n3 4\r\n"}}, "1 2\r\n"},
    };
    for (const ReadCase& c : cases) {
        const auto [result, line] = read(c.reads);
        ASSERT_TRUE(result) << c.name;
        // The count is in UTF-8 bytes: the pair split across two reads is typed as 8 units and
        // returns 2 + 4 + 4 = 10.
        EXPECT_EQ(*result, c.line.size()) << c.name;
        EXPECT_EQ(line, c.line) << c.name;
    }
}
#ifndef __clang__
#pragma GCC diagnostic pop
#endif

// The high surrogate held back takes one place in the 4096-unit buffer, which leaves 4095 for the
// next read.
TEST_F(ConsoleReadTest, ReadAfterAPendingSurrogateAsksForOneUnitLess) {
    (void)read({{u"1\xD83D"}, {u"\xDE00\r\n"}});
    EXPECT_EQ(sizes_of(system, Call::read_console), (std::vector<std::size_t>{4096, 4095}));
}

// Two aborted reads and the one that succeeds make three calls. An aborted read that brought units
// is used as it is, so one call is enough.
TEST_F(ConsoleReadTest, AbortedReadWithNoUnitIsTheOnlyOneMadeAgain) {
    (void)read({{u"", true, operation_aborted}, {u"", true, operation_aborted}, {u"3 4\r\n"}});
    EXPECT_EQ(sizes_of(system, Call::read_console).size(), 3u);
    (void)read({{u"7 8\r\n", true, operation_aborted}});
    EXPECT_EQ(sizes_of(system, Call::read_console).size(), 1u);
}

TEST_F(ConsoleReadTest, ReadOf4096UnitsFillsTheWholeBuffer) {
    // Ideographic spaces take three bytes each: 4096 of them are 12288 bytes.
    std::u16string typed(4096, u'\x3000');
    // The planned read now holds 4101 units, more than one request can take. The five left over
    // arrive through the second request, which is full size again because no surrogate is pending.
    typed += u"3 4\r\n";
    const auto [result, line] = read({{typed}});
    ASSERT_TRUE(result);
    std::string expected;
    for (int i = 0; i < 4096; ++i) expected += "\xE3\x80\x80";
    expected += "3 4\r\n";
    EXPECT_EQ(line, expected);
    EXPECT_EQ(*result, 12293u);
    EXPECT_EQ(sizes_of(system, Call::read_console), (std::vector<std::size_t>{4096, 4096}));
}

// Here another unit follows the high surrogate, or a low one comes first, and the read fails; a
// high surrogate with nothing after it is dropped without an error, as the cases above show. Text
// from the same read as the bad unit is lost too: "1 " before the lone low surrogate does not
// reach the line.
TEST_F(ConsoleReadTest, UnpairedSurrogateIsInvalidData) {
    const std::vector<ReadCase> cases = {
        {"lone low surrogate", {{u"1 \xDC00 2\r\n"}}, ""},
        {"high surrogate before a digit",
         {{u"1 \xD83D"
           u"2\r\n"}},
         ""},
        {"high surrogate ends a read, the next has no low one", {{u"1\xD83D"}, {u"2\r\n"}}, "1"},
    };
    for (const ReadCase& c : cases) {
        const auto [result, line] = read(c.reads);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind(), StreamErrorKind::InvalidData) << c.name;
        EXPECT_EQ(result.error().text(), unpaired_surrogate) << c.name;
        // What earlier refills appended stays.
        EXPECT_EQ(line, c.line) << c.name;
    }
}

// Without the success flag the code is passed on as the error and the read is not repeated. "12"
// has no line feed, so the reader goes back for more and meets the failure with that text already
// in the line.
TEST_F(ConsoleReadTest, FailedReadIsTheSystemsError) {
    const auto at_once = read({{u"", false, codes::of_no_kind}});
    ASSERT_FALSE(at_once.result);
    EXPECT_TRUE(at_once.result.error().is_os_error(codes::of_no_kind));

    const auto after_text = read({{u"12"}, {u"", false, codes::of_no_kind}});
    ASSERT_FALSE(after_text.result);
    EXPECT_TRUE(after_text.result.error().is_os_error(codes::of_no_kind));
    EXPECT_EQ(after_text.line, "12");
}

class ConsoleWriteTest : public ::testing::Test {
protected:
    ConsoleWriteTest() {
        system.output.console = true;
        system.error.console = true;
    }

    // Makes a single write, so a short one shows in the returned count. Limits, errors and the
    // code page set on the system stay in force between calls; just the call record and the output
    // are cleared.
    std::expected<std::size_t, StreamError> write(std::string_view bytes) {
        system.calls.clear();
        system.output.written.clear();
        return write_standard_handle(system, StandardStream::output, bytes);
    }

    ScriptedSystem system;
};

TEST_F(ConsoleWriteTest, TextIsConvertedAndWrittenAsUnits) {
    const std::string text = "请输入有效整数 " + std::string(grinning_face) + "\n";
    const auto written = write(text);
    ASSERT_TRUE(written);
    // The caller is told bytes of its own text, 27 here, and not the 11 units the console was
    // given.
    EXPECT_EQ(*written, text.size());
    EXPECT_EQ(system.output.written, text);
    // Seven characters, a blank, a surrogate pair and the line feed.
    EXPECT_EQ(sizes_of(system, Call::write_console), (std::vector<std::size_t>{11}));
    EXPECT_TRUE(sizes_of(system, Call::write_bytes).empty());
}

// The cap is on bytes, before conversion. With 4095 letters, a three-byte character would end at
// 4098, so the write stops before it. With 4092 letters, the face ends exactly at 4096 and goes
// along, as 4092 + 2 = 4094 units.
TEST_F(ConsoleWriteTest, AtMost4096BytesEndingOnACharacterBoundary) {
    struct Case {
        std::string name;
        std::string bytes;
        std::size_t taken;
        std::size_t units;
    };
    const std::vector<Case> cases = {
        {"ASCII beyond the cap", std::string(5000, 'a'), 4096, 4096},
        {"three-byte character across the cap", std::string(4095, 'a') + "请x", 4095, 4095},
        {"four-byte character across the cap", std::string(4094, 'a') + std::string(grinning_face), 4094, 4094},
        {"four-byte character ending at the cap", std::string(4092, 'a') + std::string(grinning_face) + "b", 4096,
         4094},
        {"exactly the cap", std::string(4093, 'a') + "请", 4096, 4094},
    };
    for (const Case& c : cases) {
        const auto written = write(c.bytes);
        ASSERT_TRUE(written) << c.name;
        EXPECT_EQ(*written, c.taken) << c.name;
        EXPECT_EQ(system.output.written, c.bytes.substr(0, c.taken)) << c.name;
        EXPECT_EQ(sizes_of(system, Call::write_console), (std::vector<std::size_t>{c.units})) << c.name;
    }
}

// Units are turned back into the bytes of whole characters: two of "请输入" are 6 bytes, and the face
// with "a" is 3 units and 5 bytes. When the console takes "a" and half of the face, 1 byte is
// reported, so the caller's next write starts at the face's first byte. Zero units is a count of
// 0, not an error.
TEST_F(ConsoleWriteTest, UnitsTheConsoleTookAreCountedAsBytes) {
    struct Case {
        std::string bytes;
        std::size_t units_taken;
        std::size_t bytes_taken;
    };
    const std::string face(grinning_face);
    for (const Case& c : {Case{"请输入", 2, 6}, Case{face + "a", 2, 4}, Case{face + "a", 3, 5}, Case{"a" + face, 2, 1},
                          Case{"ab\n", 0, 0}}) {
        system.output.write_limit = c.units_taken;
        const auto written = write(c.bytes);
        ASSERT_TRUE(written) << c.bytes;
        EXPECT_EQ(*written, c.bytes_taken) << c.bytes;
    }
}

// In turn: a byte that UTF-8 never uses, an overlong form, an encoded surrogate, and a character
// cut short at the end of the text. The valid "1 " before the overlong form is not written either.
TEST_F(ConsoleWriteTest, InvalidUtf8IsAnErrorWithoutAWrite) {
    for (const std::string_view bad : {"\xFF\n", "1 \xC0\xAF", "\xED\xA0\x80", "\xE8\xAF"}) {
        const auto written = write(bad);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().kind(), StreamErrorKind::InvalidData);
        EXPECT_EQ(written.error().text(), non_utf8_write);
        EXPECT_TRUE(sizes_of(system, Call::write_console).empty());
    }
}

TEST_F(ConsoleWriteTest, FailedConsoleWriteIsTheSystemsError) {
    system.output.write_error = codes::of_no_kind;
    const auto written = write("7\n");
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().is_os_error(codes::of_no_kind));
}

// With this code page the text is neither converted nor checked: the \xFF that is an error above
// goes through, and all 4 bytes are counted.
TEST_F(ConsoleWriteTest, Utf8CodePageTakesTheBytesUnchanged) {
    system.code_page = 65001;
    const auto written = write("\xFF 7\n");
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, 4u);
    EXPECT_EQ(system.output.written, "\xFF 7\n");
    EXPECT_TRUE(sizes_of(system, Call::write_console).empty());
}

// Unlike the single write above, this call has to carry on after each capped write. A line is 38
// bytes, so the text grows to 10032, and at no more than 4096 bytes a write that takes at least
// three.
TEST_F(ConsoleWriteTest, LongRunToStandardErrorGoesOutWhole) {
    std::string text;
    while (text.size() < 10000) text += "请输入有效整数 " + std::string(grinning_face) + " 0123456789\n";
    ASSERT_TRUE(write_to_standard_error(system, text));
    EXPECT_EQ(system.error.written, text);
    const auto writes = sizes_of(system, Call::write_console);
    EXPECT_GE(writes.size(), 3u);
    EXPECT_TRUE(std::ranges::all_of(writes, [](std::size_t units) { return units <= 4096; }));
}

// The whole program on a console: what is typed and what the console shows.
class ConsoleRunTest : public ::testing::Test {
protected:
    ConsoleRunTest() {
        system.input.console = true;
        system.output.console = true;
        system.error.console = true;
    }

    ScriptedSystem system;
    // process_entry is given no system, so the override is what brings it to the scripted one.
    SystemOverride override_{system};
};

TEST_F(ConsoleRunTest, SumIsShownOnTheConsole) {
    system.console_reads = {{u"3 4\r\n"}};
    EXPECT_EQ(process_entry(), 0);
    EXPECT_EQ(system.output.written, "7\n");
    EXPECT_EQ(sizes_of(system, Call::write_console), (std::vector<std::size_t>{2}));
    EXPECT_EQ(system.error.written, "");
}

// The first Ctrl-Z ends the typed text but not the input; the second, alone, does. The line has no
// line feed and still gives 12 + 3 = 15.
TEST_F(ConsoleRunTest, TextEndedByCtrlZTwiceIsTheLine) {
    system.console_reads = {{u"12 3\x1A"}, {u"\x1A"}};
    EXPECT_EQ(process_entry(), 0);
    EXPECT_EQ(system.output.written, "15\n");
}

TEST_F(ConsoleRunTest, ReportOfABadTokenIsShownOnTheConsole) {
    system.console_reads = {{u"1 x\r\n"}};
    EXPECT_EQ(process_entry(), 101);
    EXPECT_EQ(system.output.written, "");
    // The line feeds at both ends make this match a whole line of the report; the rest of the
    // report is not compared.
    EXPECT_NE(system.error.written.find("\n请输入有效整数: IntegerParseError { kind: InvalidDigit }\n"),
              std::string::npos);
    EXPECT_TRUE(sizes_of(system, Call::write_bytes).empty());
}

}  // namespace
}  // namespace sum64
