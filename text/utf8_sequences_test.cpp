// The sequence vocabulary against the reference grammar: every lead, every
// sequence of up to three bytes, and every four-byte one with the tails
// that tell its ranges apart.
#include "text/utf8_sequences.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/reference/utf8_reference.hpp"

namespace sum64 {
namespace {

void expect_as_reference(std::string_view bytes) {
    const auto expected = reference::sequence_at(bytes);
    const std::size_t length = valid_sequence_length(bytes);
    ASSERT_EQ(length, expected ? expected->length : 0) << testing::PrintToString(std::string(bytes));
    if (length != 0) {
        ASSERT_EQ(decode_sequence(bytes.substr(0, length)), expected->code_point)
            << testing::PrintToString(std::string(bytes));
    }
}

TEST(Utf8Sequences, EveryLeadOpensWhatTheGrammarSays) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto lead = static_cast<unsigned char>(byte);
        EXPECT_EQ(sequence_length(lead), reference::sequence_length(lead)) << byte;
        EXPECT_EQ(is_continuation(lead), byte >= 0x80 && byte <= 0xBF) << byte;
    }
}

TEST(Utf8Sequences, EverySequenceOfUpToTwoBytes) {
    expect_as_reference("");
    for (unsigned first = 0; first < 256; ++first) {
        const char one[] = {static_cast<char>(first)};
        expect_as_reference(std::string_view(one, 1));
        for (unsigned second = 0; second < 256; ++second) {
            const char two[] = {static_cast<char>(first), static_cast<char>(second)};
            expect_as_reference(std::string_view(two, 2));
        }
    }
}

// Every three-byte lead, and leads of other lengths, before any two bytes.
TEST(Utf8Sequences, EveryThreeByteSequence) {
    std::vector<unsigned> firsts = {0x41, 0x80, 0xC1, 0xC2, 0xDF, 0xF0, 0xF4, 0xF5};
    for (unsigned lead = 0xE0; lead <= 0xEF; ++lead) firsts.push_back(lead);
    for (const unsigned first : firsts) {
        for (unsigned second = 0; second < 256; ++second) {
            for (unsigned third = 0; third < 256; ++third) {
                const char three[] = {static_cast<char>(first), static_cast<char>(second), static_cast<char>(third)};
                expect_as_reference(std::string_view(three, 3));
            }
        }
    }
}

TEST(Utf8Sequences, FourByteSequencesAndWhatFollowsThem) {
    for (unsigned first = 0xF0; first <= 0xF7; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            for (const unsigned third : {0x7Fu, 0x80u, 0x9Fu, 0xA5u, 0xBFu, 0xC0u}) {
                for (const unsigned fourth : {0x00u, 0x80u, 0x8Fu, 0xBFu, 0xC2u}) {
                    const char four[] = {static_cast<char>(first), static_cast<char>(second), static_cast<char>(third),
                                         static_cast<char>(fourth), 'x'};
                    expect_as_reference(std::string_view(four, 4));
                    // A sequence is taken alone, whatever comes after it.
                    expect_as_reference(std::string_view(four, 5));
                }
            }
        }
    }
}

// A cut at the start of the last character keeps every character before
// it whole; a run of continuation bytes, well-formed or not, goes with the
// byte before it.
TEST(Utf8Sequences, LastCharacterStartsAtItsLastByteThatIsNoContinuation) {
    const struct {
        std::string_view text;
        std::size_t start;
    } cases[] = {
        {"", 0},
        {"a", 0},
        {"ab", 1},
        {"a\u00e9", 1},
        {"a\u8bf7", 1},
        {"a\U0001F600", 1},
        {"\U0001F600", 0},
        {"a\xe8\xaf", 1},               // cut short: the lead still begins it
        {"ab\x80\x80\x80\x80\x80", 1},  // longer than any sequence
        {"\x80\x80", 0},                // no lead at all
        {"a\xff", 1},                   // a byte that leads nothing is a character of its own
        {"\u00e9\xc3", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(last_character_start(c.text), c.start) << testing::PrintToString(std::string(c.text));
    }
}

}  // namespace
}  // namespace sum64
