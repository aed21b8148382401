#include "text/white_space_bits.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/reference/utf8_reference.hpp"
#include "text/forms.hpp"
#include "text/white_space.hpp"

namespace sum64 {
namespace {

// The bits of the line's blocks from the first on, as one string of '1' for
// white space and '0' for the rest, one per byte.
std::string bits_of(const TextForm& form, const std::string& line) {
    std::string bits;
    const char* const end = line.data() + line.size();
    std::uint64_t carried = 0;
    for (std::size_t at = 0; at < line.size(); at += bytes_per_block) {
        const std::uint64_t white = form.white_space_bits(line.data() + at, end, carried);
        for (std::size_t i = 0; i < bytes_per_block && at + i < line.size(); ++i)
            bits += ((white >> i) & 1) ? '1' : '0';
    }
    return bits;
}

// The lowest bit at every place, alone and below higher bits in either
// half: machines of 32-bit words count the halves apart.
TEST(LowestBit, EveryPlaceBelowEveryHigherBit) {
    for (unsigned low = 0; low < 64; ++low) {
        for (unsigned high = low; high < 64; ++high) {
            const std::uint64_t bits = (std::uint64_t{1} << low) | (std::uint64_t{1} << high);
            ASSERT_EQ(lowest_bit(bits), low) << "bits " << low << " and " << high;
        }
    }
    EXPECT_EQ(lowest_bit(~std::uint64_t{0}), 0U);
}

// Every ASCII byte at every place of a block of ASCII bytes, which takes
// the ASCII test alone, and of the last, shorter block.
TEST(WhiteSpaceBits, EveryAsciiByteAtEveryPlace) {
    for (char32_t point = 0; point < 0x80; ++point) {
        const char mark = is_white_space(point) ? '1' : '0';
        for (std::size_t offset = 0; offset <= 2 * bytes_per_block - 7; ++offset) {
            std::string line(2 * bytes_per_block - 7, '7');
            line.insert(offset, 1, static_cast<char>(point));
            std::string expected(line.size(), '0');
            expected[offset] = mark;
            for (const TextForm* form : available_forms()) {
                ASSERT_EQ(bits_of(*form, line), expected)
                    << "form " << form->name << ", byte " << static_cast<unsigned>(point) << " at " << offset;
            }
        }
    }
}

// Every two- and three-byte code point, at places that cross the parts of a
// block (16 and 32 bytes) and the block's end, far from the line's end and
// right at it.
TEST(WhiteSpaceBits, EveryCodePointOfTwoAndThreeBytesAtEveryKindOfPlace) {
    for (char32_t point = 0x80; point <= 0xFFFF; ++point) {
        if (point >= 0xD800 && point <= 0xDFFF) continue;
        const std::string encoded = reference::utf8_of(point);
        const char mark = is_white_space(point) ? '1' : '0';
        for (const std::size_t offset : {64u, 78u, 79u, 94u, 95u, 126u, 127u}) {
            for (const std::size_t after : {0u, 1u, 2u, 80u}) {
                const std::string line = std::string(offset, '7') + encoded + std::string(after, '7');
                const std::string expected =
                    std::string(offset, '0') + std::string(encoded.size(), mark) + std::string(after, '0');
                for (const TextForm* form : available_forms()) {
                    ASSERT_EQ(bits_of(*form, line), expected)
                        << "form " << form->name << ", U+" << std::hex << static_cast<std::uint32_t>(point) << std::dec
                        << " at " << offset << ", " << after << " bytes before the end";
                }
            }
        }
    }
}

// The plain test of one code point, on bytes that do not form a sequence
// too: they are token characters, and a sequence cut short by the end is
// not white space.
TEST(WhiteSpaceLength, TakesOnlyWholeWhiteSpaceSequences) {
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {" ", 1},
        {"\t", 1},
        {"x", 0},
        {"\xC2\x85", 2},
        {"\xC2\xA0", 2},
        {"\xC2\xA1", 0},
        {"\xC2", 0},
        {"\xC2\x41", 0},
        {"\xC2 ", 0},
        {"\xE3\x80\x80", 3},
        {"\xE3\x80", 0},
        {"\xE3\x80\x41", 0},
        {"\xE2\x80\xE2", 0},
        {"\xE1\x9A\x80", 3},
        {"\x80", 0},
        {"\xA0", 0},
        {"\xE2\x80\x8B", 0},
        {"\xC0\xA0", 0},
        {"\xE0\x80\xA0", 0},
    };
    for (const auto& [bytes, length] : cases) {
        const auto begin = reinterpret_cast<const unsigned char*>(bytes.data());
        EXPECT_EQ(white_space_length(begin, begin + bytes.size()), length) << testing::PrintToString(bytes);
    }
}

}  // namespace
}  // namespace sum64
