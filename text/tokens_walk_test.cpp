// The walk of every form against the reference splitter's tokens
// converted one by one, on the same bytes: every white-space code point and
// its neighbours, placed across the edges of the lanes and blocks that the
// walk reads; and the splitting rule's own cases, held by both.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/reference/tokens_reference.hpp"
#include "tests/reference/utf8_reference.hpp"
#include "text/forms.hpp"
#include "text/integer_token.hpp"

namespace sum64 {
namespace {

using reference::utf8_of;

// Every form of the walk over `line` gives the values of `tokens` up to the
// first that does not convert, and that one's error.
void expect_walk_takes(std::string_view line, const std::vector<std::string_view>& tokens) {
    for (const TextForm* form : available_forms()) {
        Numbers numbers;
        const auto appended = append_token_values(*form, line, numbers);
        std::size_t converted = 0;
        for (const std::string_view token : tokens) {
            const auto value = parse_integer_token(token);
            if (!value) {
                ASSERT_FALSE(appended) << "form " << form->name << ", line of " << line.size() << " bytes";
                ASSERT_EQ(appended.error(), value.error()) << "form " << form->name;
                break;
            }
            ASSERT_LT(converted, numbers.size()) << "form " << form->name << ", line of " << line.size() << " bytes";
            ASSERT_EQ(numbers[converted], *value) << "form " << form->name << ", token " << converted;
            ++converted;
        }
        ASSERT_EQ(converted, numbers.size()) << "form " << form->name << ", line of " << line.size() << " bytes";
        if (converted == tokens.size()) {
            ASSERT_TRUE(appended) << "form " << form->name;
        }
    }
}

void expect_walk_takes(std::string_view line, const std::vector<std::string>& tokens) {
    expect_walk_takes(line, std::vector<std::string_view>(tokens.begin(), tokens.end()));
}

void expect_same_on(const std::string& line) {
    // A copy of exactly the line's size, so a read past it shows under a
    // memory checker.
    const std::vector<char> bytes(line.begin(), line.end());
    const std::string_view view(bytes.data(), bytes.size());
    expect_walk_takes(view, reference::split_tokens(view));
}

// The line alone, and at the front of a long line: far from its end, the
// walk judges wide white space by its lanes rather than byte by byte.
void expect_same(const std::string& line) {
    expect_same_on(line);
    expect_same_on(line + std::string(5000, ' ') + "1");
}

// The 25 white-space code points and the token characters that share a lead
// byte or a neighbouring value with them.
const std::vector<char32_t> white_space = {
    0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};
const std::vector<char32_t> look_alikes = {
    0x00,   0x08,   0x0E,   0x1C,   0x1F,   0x21,   0x7F,   0x80,   0x84,    0x86,     0x9F,   0xA1,   0xBF,
    0xE9,   0x100,  0x167F, 0x1681, 0x180E, 0x1FFF, 0x200B, 0x200C, 0x2027,  0x202A,   0x202E, 0x2030, 0x205E,
    0x2060, 0x2080, 0x2FFF, 0x3001, 0x3080, 0x4E00, 0xFEFF, 0xFF11, 0x1F600, 0x10FFFF, '7',    '-',
};

TEST(TokensAndWalk, RandomMixesOfWhiteSpaceAndLookAlikes) {
    std::mt19937 random(11);
    for (int line_number = 0; line_number < 3000; ++line_number) {
        std::string line;
        const std::size_t pieces = random() % 80;
        for (std::size_t i = 0; i < pieces; ++i) {
            switch (random() % 4) {
            case 0: line += utf8_of(white_space[random() % white_space.size()]); break;
            case 1: line += utf8_of(look_alikes[random() % look_alikes.size()]); break;
            default: line += std::string(random() % 12, static_cast<char>('0' + random() % 10)); break;
            }
        }
        expect_same(line);
    }
}

TEST(TokensAndWalk, EveryCodePointAcrossEveryBlockEdge) {
    std::vector<char32_t> points = white_space;
    points.insert(points.end(), look_alikes.begin(), look_alikes.end());
    for (const char32_t point : points) {
        // The code point starts at every offset around the first block edges
        // and the line ends at, before or after it.
        for (std::size_t offset = 50; offset <= 132; ++offset) {
            const std::string encoded = utf8_of(point);
            std::string line = std::string(offset, '1') + encoded + "2";
            expect_same(line);
            expect_same(std::string(offset, ' ') + encoded);
            expect_same(std::string(offset, '3') + encoded + std::string(130, '4'));
            // Cut inside the code point: what is left of it does not
            // separate, so the line is one token.
            line = std::string(offset, '5') + encoded;
            line.pop_back();
            expect_walk_takes(line, std::vector<std::string_view>{line});
        }
    }
}

TEST(TokensAndWalk, TokensAndRunsOfWhiteSpaceOfEveryLength) {
    for (std::size_t token = 1; token <= 140; token += 3) {
        for (std::size_t gap = 1; gap <= 70; gap += 3) {
            for (const char32_t space : {char32_t{' '}, char32_t{0x3000}, char32_t{0xA0}, char32_t{0x2028}}) {
                std::string separator;
                for (std::size_t i = 0; i < gap; ++i) separator += utf8_of(space);
                std::string line;
                for (int repeat = 0; repeat < 4; ++repeat) line += std::string(token, '8') + separator;
                expect_same(line);
                expect_same(separator + line + std::string(token, '9'));
            }
        }
    }
}

TEST(TokensAndWalk, LinesWithoutTokens) {
    for (std::size_t length = 0; length <= 200; ++length) {
        expect_same(std::string(length, ' '));
        std::string wide;
        for (std::size_t i = 0; i < length; ++i) wide += utf8_of(white_space[i % white_space.size()]);
        expect_same(wide);
    }
}

// Bytes that do not form a sequence reach the walk only from a direct
// caller; they are token characters, and white space still separates.
TEST(TokensAndWalk, BytesThatDoNotFormASequenceAreTokenCharacters) {
    struct Case {
        std::string line;
        std::vector<std::string> tokens;
    };
    const std::vector<Case> cases = {
        {"1 \x80 2", {"1", "\x80", "2"}},
        {"1\xC2", {"1\xC2"}},
        {"1\xE3\x80", {"1\xE3\x80"}},
        {"1\xC2\xC2\x85"
         "2",
         {"1\xC2", "2"}},
        {"\xE2\x80\xE2\x80\x80x", {"\xE2\x80", "x"}},
        {"\xC2 \xA0", {"\xC2", "\xA0"}},
    };
    for (const Case& c : cases) {
        for (const std::size_t padding : {std::size_t{0}, std::size_t{62}, std::size_t{63}}) {
            for (const std::size_t tail : {std::size_t{0}, std::size_t{5000}}) {
                const std::string line = std::string(padding, ' ') + c.line + std::string(tail, ' ');
                SCOPED_TRACE("after " + std::to_string(padding) + " spaces, before " + std::to_string(tail));
                expect_walk_takes(line, c.tokens);
            }
        }
    }
}

struct SplitCase {
    std::string line;
    std::vector<std::string> tokens;
};

// The rule's own cases: the reference splitter gives exactly the tokens, and
// every form of the walk converts exactly those, near the line's end and far
// from it.
void expect_split(const SplitCase& c) {
    const std::vector<std::string_view> plain = reference::split_tokens(c.line);
    EXPECT_EQ(std::vector<std::string>(plain.begin(), plain.end()), c.tokens) << c.line;
    expect_walk_takes(c.line, c.tokens);
    std::vector<std::string> far = c.tokens;
    far.emplace_back("1");
    expect_walk_takes(c.line + std::string(5000, ' ') + "1", far);
}

TEST(TokenSplitting, CutsAtEveryWhiteSpaceCodePoint) {
    const std::vector<SplitCase> cases = {
        {"3 4\n", {"3", "4"}},
        {"3 4\r\n", {"3", "4"}},
        {"\xE3\x80\x80"
         "12\xC2\xA0"
         "34\t56 \r\n",
         {"12", "34", "56"}},
        {"1\xC2\x85"
         "2\xE2\x80\xA8"
         "3\xE2\x81\x9F"
         "4",
         {"1", "2", "3", "4"}},
        {"1\xE1\x9A\x80"
         "2\xE2\x80\x80"
         "3\xE2\x80\x8A"
         "4\xE2\x80\xA9"
         "5\xE2\x80\xAF"
         "6",
         {"1", "2", "3", "4", "5", "6"}},
        {"1\x0B"
         "2\x0C"
         "3",
         {"1", "2", "3"}},
        {"1   \t\t2", {"1", "2"}},
        {"", {}},
        {"\n", {}},
        {" \t\xE3\x80\x80\r\n", {}},
        {"x", {"x"}},
    };
    for (const SplitCase& c : cases) expect_split(c);
}

TEST(TokenSplitting, LookAlikesStayInsideTokens) {
    const std::vector<SplitCase> cases = {
        {"1\xE2\x80\x8B"
         "2",
         {"1\xE2\x80\x8B"
          "2"}},  // U+200B
        {"\xEF\xBB\xBF"
         "1 2",
         {"\xEF\xBB\xBF"
          "1",
          "2"}},  // U+FEFF
        {"1\xE1\xA0\x8E"
         "2",
         {"1\xE1\xA0\x8E"
          "2"}},  // U+180E
        {"1\xE2\x81\xA0"
         "2",
         {"1\xE2\x81\xA0"
          "2"}},  // U+2060
        {"1\x1C"
         "2\x1F"
         "3",
         {"1\x1C"
          "2\x1F"
          "3"}},
        {"1\xC2\x84"
         "2\xC2\xA1"
         "3",
         {"1\xC2\x84"
          "2\xC2\xA1"
          "3"}},
        {"\xE2\x80\x8B", {"\xE2\x80\x8B"}},
    };
    for (const SplitCase& c : cases) expect_split(c);
}

TEST(TokenSplitting, TokensAreViewsIntoTheLine) {
    const std::string line =
        "  12345678901234567890 ab\xE3\x80\x80"
        "c";
    const std::vector<std::string_view> views = reference::split_tokens(line);
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0].data(), line.data() + 2);
    EXPECT_EQ(views[1], "ab");
    EXPECT_EQ(views[2].data(), line.data() + line.size() - 1);
}

TEST(TokenSplitting, LongRunsAcrossWordBoundaries) {
    // Token and white-space boundaries at every offset of an eight-byte word.
    for (std::size_t lead = 0; lead < 17; ++lead) {
        for (const std::string separator : {" ", "\xC2\xA0", "\xE3\x80\x80"}) {
            const std::string first(lead + 1, '7');
            const std::string second = "\xCE\xB1" + std::string(lead, '9');
            const std::string line = std::string(lead, ' ') + first + separator + second + separator;
            SCOPED_TRACE(lead);
            expect_split({line, {first, second}});
        }
    }
}

}  // namespace
}  // namespace sum64
