// The UTF-8 check with its ASCII steps, its automaton and its two halves
// against the reference check, which follows RFC 3629 one byte at a time, on
// the same bytes: every two-byte pair and every lead with every second byte, at
// every offset from the word edges, and random mixes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "streams/utf8.hpp"
#include "tests/reference/utf8_reference.hpp"

namespace sum64 {
namespace {

void expect_same(const std::string& text) {
    // A copy of exactly the text's size, so a read past it shows under a
    // memory checker.
    const std::vector<char> bytes(text.begin(), text.end());
    const std::string_view view(bytes.data(), bytes.size());
    ASSERT_EQ(is_well_formed_utf8(view), reference::is_well_formed_utf8(view)) << "text of " << text.size() << " bytes";
}

// Offsets that put the bytes under test at every place of a 16-byte step,
// at the end of the text and with ASCII after it.
const std::vector<std::size_t> offsets = {0, 1, 5, 7, 8, 9, 14, 15, 16, 17, 23, 31, 32, 33};

TEST(Utf8FastPath, EveryPairOfBytesAtEveryOffset) {
    for (unsigned first = 0x80; first <= 0xFF; ++first) {
        for (unsigned second = 0; second <= 0xFF; ++second) {
            const std::string pair = {static_cast<char>(first), static_cast<char>(second)};
            for (const std::size_t offset : offsets) {
                expect_same(std::string(offset, 'a') + pair);
                expect_same(std::string(offset, 'a') + pair + "\x80\x80" + std::string(20, 'b'));
            }
        }
    }
}

TEST(Utf8FastPath, EveryLeadWithEverySecondByteAndContinuations) {
    for (unsigned lead = 0xE0; lead <= 0xFF; ++lead) {
        for (unsigned second = 0; second <= 0xFF; ++second) {
            for (const unsigned last : {0x00u, 0x41u, 0x80u, 0xBFu, 0xC0u}) {
                std::string sequence = {static_cast<char>(lead), static_cast<char>(second), static_cast<char>(last)};
                for (const std::size_t offset : {std::size_t{0}, std::size_t{7}, std::size_t{15}, std::size_t{30}}) {
                    expect_same(std::string(offset, 'c') + sequence);
                    expect_same(std::string(offset, 'c') + sequence + "\x80" + std::string(17, 'd'));
                    expect_same(std::string(offset, 'c') + sequence + "\xBF\x41" + std::string(9, 'e'));
                }
            }
        }
    }
}

TEST(Utf8FastPath, RandomMixesOfCharactersAndStrayBytes) {
    const std::vector<std::string> pieces = {
        "7",    " ",    "12345678",  "\xC2\xA0", "\xC3\xA9", "\xE3\x80\x80", "\xE2\x80\xA8", "\xED\x9F\xBF",
        "\xEF\xBF\xBF", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xEE\x80\x80", "\x7F", std::string(1, '\0'),
    };
    const std::vector<std::string> strays = {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5", "\xFF",
                                             "\xC2", "\xE3\x80", "\xF0\x9F\x98", "\xE0\x80\x80", "\xF0\x80\x80\x80"};
    std::mt19937 random(5);
    for (int text_number = 0; text_number < 20000; ++text_number) {
        std::string text;
        const std::size_t count = random() % 40;
        for (std::size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
        if (text_number % 2 == 1) text.insert(random() % (text.size() + 1), strays[random() % strays.size()]);
        expect_same(text);
    }
}

// Long texts are checked as two halves, the second starting at a byte that
// starts a character near the middle: every sequence placed at every offset
// around the middle, over texts of both parities.
TEST(Utf8FastPath, SequencesAroundTheMiddleOfLongTexts) {
    const std::vector<std::string> sequences = {
        "\xC3\xA9", "\xE3\x80\x80", "\xF0\x9F\x98\x80", "\x80", "\x80\x80\x80", "\x80\x80\x80\x80",
        "\xE3\x80\x80\x80", "\xC2", "\xE3\x80", "\xF0\x9F\x98", "\xED\xA0\x80", "\xE0\x9F\xBF", "\xFF",
        "\xC3\xA9\xE3\x80\x80\xF0\x9F\x98\x80\xC3\xA9",
    };
    for (const std::size_t size : {std::size_t{256}, std::size_t{257}, std::size_t{300}, std::size_t{12288}}) {
        for (const std::string& sequence : sequences) {
            for (std::size_t at = size / 2 - 9; at <= size / 2 + 9; ++at) {
                std::string text(size, 'm');
                text.replace(at, sequence.size(), sequence);
                expect_same(text);
                // The same around the middle of a text full of characters.
                std::string wide;
                while (wide.size() < size) wide += "\xE3\x80\x80";
                wide.replace(at, sequence.size(), sequence);
                expect_same(wide);
            }
        }
    }
}

// The check fed in pieces, as the reader feeds it refill by refill, against
// the check of the joined bytes: every cut of a text in two and random cuts
// in many, through characters of every length and through stray bytes.
TEST(Utf8FastPath, PiecesCutAnywhereGiveTheVerdictOfTheWhole) {
    const std::vector<std::string> texts = {
        std::string(40, 'a') + "\xE3\x80\x80" + std::string(20, 'b') + "\xF0\x9F\x98\x80" + "\xC2\xA0" + "7",
        std::string(33, 'c') + "\xF4\x8F\xBF\xBF" + std::string(17, 'd') + "\xED\x9F\xBF",
        std::string(35, 'e') + "\xE0\x80\x80" + std::string(20, 'f'),
        std::string(18, 'g') + "\xF0\x9F\x98",
        std::string(30, 'h') + "\xED\xA0\x80" + "i",
        std::string(21, 'j') + "\xC2" + std::string(21, 'k'),
        "\x80" + std::string(30, 'l'),
    };
    std::mt19937 random(3);
    for (const std::string& text : texts) {
        const bool whole = reference::is_well_formed_utf8(text);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            Utf8Check check;
            check.add(std::string_view(text).substr(0, cut));
            check.add(std::string_view(text).substr(cut));
            EXPECT_EQ(check.well_formed(), whole) << "cut at " << cut << " of " << text.size();
        }
        for (int trial = 0; trial < 200; ++trial) {
            Utf8Check check;
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t length = random() % 6;
                check.add(std::string_view(text).substr(at, length));
                at += length;
            }
            EXPECT_EQ(check.well_formed(), whole);
        }
    }
}

}  // namespace
}  // namespace sum64
