#include "text/white_space_bits.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/white_space.hpp"
#include "text/white_space_bits_avx2.hpp"
#include "tests/reference/utf8_reference.hpp"

namespace sum64 {
namespace {

// The machine's gathering of top bits, where there is one, against the
// plain one that other machines use.
TEST(WhiteSpaceBits, TopBitsAgreeWithThePortableGathering) {
    std::mt19937 random(3);
    for (int round = 0; round < 20000; ++round) {
        ByteLanes lanes;
        for (unsigned lane = 0; lane < 16; ++lane) lanes[lane] = static_cast<unsigned char>(random());
        ASSERT_EQ(top_bits(lanes), top_bits_portably(lanes));
    }
}

using WhiteSpaceBits = std::uint64_t (*)(const char* block, const char* end, std::uint64_t& carried) noexcept;

// Every form that this machine runs: 16-byte parts, and 32-byte ones where
// the machine has AVX2.
std::vector<WhiteSpaceBits> forms() {
    std::vector<WhiteSpaceBits> all = {white_space_bits};
#if defined(__x86_64__)
    if (machine_has_avx2()) all.push_back(white_space_bits_avx2);
#endif
    return all;
}

// The bits of the line's blocks from the first on, as one string of '1' for
// white space and '0' for the rest, one per byte.
std::string bits_of(WhiteSpaceBits form, const std::string& line) {
    std::string bits;
    const char* const end = line.data() + line.size();
    std::uint64_t carried = 0;
    for (std::size_t at = 0; at < line.size(); at += bytes_per_block) {
        const std::uint64_t white = form(line.data() + at, end, carried);
        for (std::size_t i = 0; i < bytes_per_block && at + i < line.size(); ++i) bits += ((white >> i) & 1) ? '1' : '0';
    }
    return bits;
}

// Every ASCII byte at every place of a block of ASCII bytes, which takes
// the ASCII test alone, and of the last, shorter block.
TEST(WhiteSpaceBits, EveryAsciiByteAtEveryPlace) {
    const std::vector<WhiteSpaceBits> all_forms = forms();
    for (char32_t point = 0; point < 0x80; ++point) {
        const char mark = is_white_space(point) ? '1' : '0';
        for (std::size_t offset = 0; offset <= 2 * bytes_per_block - 7; ++offset) {
            std::string line(2 * bytes_per_block - 7, '7');
            line.insert(offset, 1, static_cast<char>(point));
            std::string expected(line.size(), '0');
            expected[offset] = mark;
            for (std::size_t form = 0; form < all_forms.size(); ++form) {
                ASSERT_EQ(bits_of(all_forms[form], line), expected)
                    << "form " << form << ", byte " << static_cast<unsigned>(point) << " at " << offset;
            }
        }
    }
}

// Every two- and three-byte code point, at places that cross the parts of a
// block (16 and 32 bytes) and the block's end, far from the line's end and
// right at it.
TEST(WhiteSpaceBits, EveryCodePointOfTwoAndThreeBytesAtEveryKindOfPlace) {
    const std::vector<WhiteSpaceBits> all_forms = forms();
    for (char32_t point = 0x80; point <= 0xFFFF; ++point) {
        if (point >= 0xD800 && point <= 0xDFFF) continue;
        const std::string encoded = reference::utf8_of(point);
        const char mark = is_white_space(point) ? '1' : '0';
        for (const std::size_t offset : {64u, 78u, 79u, 94u, 95u, 126u, 127u}) {
            for (const std::size_t after : {0u, 1u, 2u, 80u}) {
                const std::string line = std::string(offset, '7') + encoded + std::string(after, '7');
                const std::string expected =
                    std::string(offset, '0') + std::string(encoded.size(), mark) + std::string(after, '0');
                for (std::size_t form = 0; form < all_forms.size(); ++form) {
                    ASSERT_EQ(bits_of(all_forms[form], line), expected)
                        << "form " << form << ", U+" << std::hex << static_cast<std::uint32_t>(point) << std::dec
                        << " at " << offset << ", " << after << " bytes before the end";
                }
            }
        }
    }
}

}  // namespace
}  // namespace sum64
