// The UTF-8 check with its ASCII steps, its automaton and its lanes against
// the reference check, which follows RFC 3629 one byte at a time, on the same
// bytes: every two-byte pair and every lead with every second byte, at every
// offset from the edges of words, chunks and blocks, random mixes, and the
// same texts fed in pieces cut anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/reference/utf8_reference.hpp"
#include "text/forms.hpp"
#include "text/utf8.hpp"

namespace sum64 {
namespace {

void expect_same(const std::string& text) {
    // A copy of exactly the text's size, so a read past it shows under a
    // memory checker.
    const std::vector<char> bytes(text.begin(), text.end());
    const std::string_view view(bytes.data(), bytes.size());
    ASSERT_EQ(is_well_formed_utf8(view), reference::is_well_formed_utf8(view)) << "text of " << text.size() << " bytes";
    // The check above takes one form of the lanes; every form that the
    // machine runs finds a fault exactly where the text is not the start of
    // a well-formed one.
    if (bytes.size() < utf8_lanes_from) return;
    const auto begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const bool fault = !reference::is_well_formed_utf8_start(view);
    for (const TextForm* form : available_forms()) {
        ASSERT_EQ(form->has_utf8_fault(begin, begin + bytes.size()), fault)
            << "form " << form->name << ", text of " << text.size() << " bytes";
    }
}

// The text fed in pieces of random lengths, now short, now long enough for
// the lanes, each piece a copy of its exact size.
void expect_same_in_pieces(const std::string& text, std::mt19937& random) {
    const std::size_t longest = random() % 2 == 0 ? 6 : 150;
    Utf8Check check;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = std::min(random() % longest, text.size() - at);
        const std::vector<char> piece(text.begin() + at, text.begin() + at + length);
        check.add(std::string_view(piece.data(), piece.size()));
        at += length;
    }
    ASSERT_EQ(check.well_formed(), reference::is_well_formed_utf8(text)) << "text of " << text.size() << " bytes";
}

// Offsets that put the bytes under test at every place of a 16-byte step,
// at the end of the text and with ASCII after it; from 47 on, in texts long
// enough for the lanes, across the edges of their chunks and 64-byte blocks.
const std::vector<std::size_t> offsets = {0,  1,  5,  7,  8,  9,  14, 15, 16, 17,  23,  31,  32,
                                          33, 47, 48, 61, 62, 63, 64, 65, 79, 127, 128, 129, 140};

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
                for (const std::size_t offset : {0uz, 7uz, 15uz, 30uz, 61uz, 62uz, 63uz, 126uz}) {
                    expect_same(std::string(offset, 'c') + sequence);
                    expect_same(std::string(offset, 'c') + sequence + "\x80" + std::string(17, 'd'));
                    expect_same(std::string(offset, 'c') + sequence + "\xBF\x41" + std::string(9, 'e'));
                }
            }
        }
    }
}

TEST(Utf8FastPath, RandomMixesOfCharactersAndStrayBytes) {
    // Characters of every length, with every lead that has second bytes of
    // its own (E0, ED, F0, F4), and runs of ASCII that fill whole blocks.
    const std::vector<std::string> pieces = {
        "7",
        " ",
        "12345678",
        "\xC2\xA0",
        "\xC3\xA9",
        "\xD0\x96",
        "\xE3\x80\x80",
        "\xE2\x80\xA8",
        "\xE0\xA4\x85",
        "\xED\x9F\xBF",
        "\xED\x95\x9C",
        "\xEF\xBF\xBF",
        "\xEE\x80\x80",
        "\xF0\x9F\x98\x80",
        "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
        "\xF3\xA0\x80\x81",
        "\x7F",
        std::string(1, '\0'),
        std::string(64, 'x'),
    };
    const std::vector<std::string> strays = {
        "\x80",
        "\xC0\xAF",
        "\xC1\xBF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5",
        "\xFF",
        "\xC2",
        "\xE3\x80",
        "\xF0\x9F\x98",
        "\xE0\x80\x80",
        "\xE0\x9F\xBF",
        "\xF0\x80\x80\x80",
        "\xF0\x8F\xBF\xBF",
        "\xC0",
        "\xF8\x88\x80\x80\x80",
    };
    std::mt19937 random(5);
    for (int text_number = 0; text_number < 20000; ++text_number) {
        std::string text;
        // A few pieces, mostly for the automaton alone, or many, for the lanes.
        const std::size_t count = random() % (text_number % 4 == 0 ? 16 : 120);
        for (std::size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
        if (text_number % 2 == 1) text.insert(random() % (text.size() + 1), strays[random() % strays.size()]);
        expect_same(text);
        expect_same_in_pieces(text, random);
    }
}

// Every sequence placed at every offset around the edges of the lanes'
// first block, of later blocks and of the lanes inside them (every 32
// bytes), and of the last chunk, which overlaps the one before it, over
// ASCII and over text full of characters.
TEST(Utf8FastPath, SequencesAroundTheEdgesOfLongTexts) {
    const std::vector<std::string> sequences = {
        "\xC3\xA9",     "\xE3\x80\x80",     "\xF0\x9F\x98\x80", "\x80",
        "\x80\x80\x80", "\x80\x80\x80\x80", "\xE3\x80\x80\x80", "\xC2",
        "\xE3\x80",     "\xF0\x9F\x98",     "\xED\xA0\x80",     "\xE0\x9F\xBF",
        "\xFF",         "\xC0\x80",         "\xF4\x90\x80\x80", "\xC3\xA9\xE3\x80\x80\xF0\x9F\x98\x80\xC3\xA9",
    };
    for (const std::size_t size : {64uz, 65uz, 256uz, 257uz, 300uz, 12288uz}) {
        for (const std::size_t edge : {64uz, 96uz, 128uz, 160uz, size / 2, size - 16, size}) {
            for (const std::string& sequence : sequences) {
                for (std::size_t at = edge > 9 ? edge - 9 : 0; at <= edge + 9 && at + sequence.size() <= size; ++at) {
                    std::string text(size, 'm');
                    text.replace(at, sequence.size(), sequence);
                    expect_same(text);
                    std::string wide;
                    while (wide.size() < size) wide += "\xE3\x80\x80";
                    wide.resize(size);
                    wide.replace(at, sequence.size(), sequence);
                    expect_same(wide);
                }
            }
        }
    }
}

// The lanes alone at the end of what they are given: a sequence cut short
// there is no fault, since the next piece may complete it, but a last byte
// that nothing can complete is one.
TEST(Utf8Lanes, LeaveASequenceCutShortOpenButFaultALastByteThatOpensNothing) {
    const std::vector<std::pair<std::string, bool>> endings = {
        {"a", false},
        {"\xC2", false},
        {"\xE3\x80", false},
        {"\xE0\xA0", false},
        {"\xED\x9F", false},
        {"\xF0\x9F\x98", false},
        {"\xF4\x8F\xBF", false},
        {"\xF4", false},
        {"\xC0", true},
        {"\xC1", true},
        {"\xF5", true},
        {"\xFF", true},
        {"\x80", true},
        {"\xE0\x9F", true},
        {"\xED\xA0", true},
        {"\xF0\x8F", true},
        {"\xF4\x90", true},
        {"\xC2\x41", true},
        {"\xE3\x80\x80\x80", true},
    };
    for (const auto& [ending, fault] : endings) {
        for (const std::size_t size : {64uz, 70uz, 126uz, 127uz, 128uz}) {
            const std::string text = std::string(size - ending.size(), 'a') + ending;
            const std::vector<unsigned char> bytes(text.begin(), text.end());
            for (const TextForm* form : available_forms()) {
                EXPECT_EQ(form->has_utf8_fault(bytes.data(), bytes.data() + bytes.size()), fault)
                    << "form " << form->name << ", " << size << " bytes";
            }
        }
    }
}

// The check fed in pieces, as the reader feeds it refill by refill, against
// the reference on the joined bytes: every cut of a text in two, with the
// verdict on the first piece alone too, and random cuts in many, short and
// long enough for the lanes, through characters of every length and
// through stray bytes.
TEST(Utf8FastPath, PiecesCutAnywhereGiveTheVerdictOfTheWhole) {
    std::string wide;
    for (int i = 0; i < 30; ++i)
        wide +=
            "12\xE3\x80\x80"
            "3\xC2\xA0"
            "45\xF0\x9F\x98\x80";
    const std::vector<std::string> texts = {
        std::string(40, 'a') + "\xE3\x80\x80" + std::string(20, 'b') + "\xF0\x9F\x98\x80" + "\xC2\xA0" + "7",
        std::string(33, 'c') + "\xF4\x8F\xBF\xBF" + std::string(17, 'd') + "\xED\x9F\xBF",
        std::string(35, 'e') + "\xE0\x80\x80" + std::string(20, 'f'),
        std::string(18, 'g') + "\xF0\x9F\x98",
        std::string(30, 'h') + "\xED\xA0\x80" + "i",
        std::string(21, 'j') + "\xC2" + std::string(21, 'k'),
        "\x80" + std::string(30, 'l'),
        wide,
        wide + "\xF0\x9F\x98",
        wide.substr(0, 100) + "\xE0\x9F\xBF" + wide.substr(100),
        std::string(100, 'n') + "\xF0\x9F\x98\x80" + std::string(100, 'o') + "\xED\x9F\xBF" + std::string(70, 'p'),
        std::string(100, 'q') + "\xF4\x90\x80\x80" + std::string(100, 'r'),
        std::string(130, 's') + "\xC2" + std::string(130, 't'),
    };
    std::mt19937 random(3);
    for (const std::string& text : texts) {
        const bool whole = reference::is_well_formed_utf8(text);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            const std::string_view first = std::string_view(text).substr(0, cut);
            Utf8Check check;
            check.add(first);
            EXPECT_EQ(check.well_formed(), reference::is_well_formed_utf8(first)) << "first " << cut << " bytes";
            check.add(std::string_view(text).substr(cut));
            EXPECT_EQ(check.well_formed(), whole) << "cut at " << cut << " of " << text.size();
        }
        for (int trial = 0; trial < 200; ++trial) expect_same_in_pieces(text, random);
    }
}

}  // namespace
}  // namespace sum64
