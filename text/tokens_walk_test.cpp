// The plain splitter against the reference splitter, and the walk of every
// form against the reference's tokens converted one by one, on the same
// bytes: every white-space code point and its neighbours, placed across the
// edges of the lanes and blocks that the walk reads.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/reference/tokens_reference.hpp"
#include "tests/reference/utf8_reference.hpp"
#include "text/forms.hpp"
#include "text/integer_token.hpp"
#include "text/tokens.hpp"

namespace sum64 {
namespace {

using reference::utf8_of;

std::vector<std::string_view> split_fast(std::string_view line) {
    std::vector<std::string_view> tokens;
    for (const std::string_view token : split_tokens(line)) tokens.push_back(token);
    return tokens;
}

void expect_same_on(const std::string& line) {
    // A copy of exactly the line's size, so a read past it shows under a
    // memory checker; the views must point into it.
    const std::vector<char> bytes(line.begin(), line.end());
    const std::string_view view(bytes.data(), bytes.size());
    const auto fast = split_fast(view);
    const auto plain = reference::split_tokens(view);
    ASSERT_EQ(fast.size(), plain.size()) << "line of " << line.size() << " bytes";
    for (std::size_t i = 0; i < fast.size(); ++i) {
        EXPECT_EQ(fast[i].data(), plain[i].data()) << "token " << i << " of a line of " << line.size() << " bytes";
        EXPECT_EQ(fast[i].size(), plain[i].size()) << "token " << i << " of a line of " << line.size() << " bytes";
    }
    // The walk gives the values of the same tokens up to the first that
    // does not convert, and that one's error.
    for (const TextForm* form : available_forms()) {
        Numbers numbers;
        const auto appended = form->append_token_values(view, numbers);
        std::size_t converted = 0;
        for (const std::string_view token : plain) {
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
    }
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
            const std::vector<std::string_view> whole = {line};
            EXPECT_EQ(split_fast(line), whole) << "offset " << offset;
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

// Bytes that do not form a sequence reach the splitter only from a direct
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
                std::vector<std::string> tokens;
                for (const std::string_view token : split_tokens(line)) tokens.emplace_back(token);
                EXPECT_EQ(tokens, c.tokens) << "after " << padding << " spaces, before " << tail;
            }
        }
    }
}

}  // namespace
}  // namespace sum64
