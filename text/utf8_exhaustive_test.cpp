// The UTF-8 check on every sequence of one to three bytes, and on every
// four-byte sequence that opens with F0..F4, against the grammar of RFC 3629:
// each alone, which the automaton judges, and inside ASCII text long enough
// for the lanes, where they fall across the edges of chunks and blocks or
// at the very end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "tests/reference/utf8_reference.hpp"
#include "text/utf8.hpp"

namespace sum64 {
namespace {

// ASCII bytes before and after the sequence.
struct Placement {
    std::size_t before;
    std::size_t after;
};

const Placement alone = {0, 0};
const Placement across_a_chunk_edge = {30, 40};
const Placement across_the_first_block_edge = {62, 60};
const Placement across_a_later_block_edge = {126, 60};
const Placement at_the_end = {70, 0};
const Placement across_the_first_block_edge_to_the_end = {62, 0};

struct Sweep {
    std::size_t well_formed = 0;
    std::size_t differences = 0;
    std::uint32_t first_difference = 0;
    std::size_t first_difference_before = 0;
};

// Every `length`-byte sequence whose bytes, read as a big-endian number, run
// from `first` to `last`, in every placement. ASCII around a sequence
// changes nothing, so the reference judges the sequence alone. Each text
// is of its exact size, so a read past its end shows under a memory checker.
Sweep sweep(std::size_t length, std::uint32_t first, std::uint32_t last, std::initializer_list<Placement> placements) {
    std::vector<std::pair<Placement, std::vector<char>>> texts;
    for (const Placement& placement : placements) {
        texts.emplace_back(placement, std::vector<char>(placement.before + length + placement.after, 'a'));
    }
    Sweep result;
    for (std::uint64_t value = first; value <= last; ++value) {
        char bytes[4];
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(value >> (8 * (length - 1 - i)));
        const bool valid = reference::is_well_formed_utf8(std::string_view(bytes, length));
        result.well_formed += valid;
        for (auto& [placement, text] : texts) {
            std::copy_n(bytes, length, text.begin() + static_cast<std::ptrdiff_t>(placement.before));
            if (is_well_formed_utf8(std::string_view(text.data(), text.size())) != valid && result.differences++ == 0) {
                result.first_difference = static_cast<std::uint32_t>(value);
                result.first_difference_before = placement.before;
            }
        }
    }
    return result;
}

TEST(Utf8CheckExhaustive, EverySequenceOfOneToThreeBytes) {
    // ASCII; then a two-byte sequence beside ASCII; then a three-byte one
    // (U+0800..U+FFFF less the 2048 surrogates).
    const std::size_t well_formed[] = {128, 128 * 128 + 1920, 128 * 128 * 128 + 2 * 128 * 1920 + 61440};
    for (std::size_t length = 1; length <= 3; ++length) {
        const Sweep result =
            sweep(length, 0, static_cast<std::uint32_t>((std::uint64_t{1} << (8 * length)) - 1),
                  {alone, across_a_chunk_edge, across_the_first_block_edge, across_a_later_block_edge, at_the_end});
        EXPECT_EQ(result.differences, 0u) << std::hex << "first at " << result.first_difference << std::dec << " after "
                                          << result.first_difference_before << " bytes";
        EXPECT_EQ(result.well_formed, well_formed[length - 1]) << length << " bytes";
    }
}

TEST(Utf8CheckExhaustive, EveryFourByteSequenceWithAFourByteLead) {
    // F0..F4 open nothing shorter: exactly U+10000..U+10FFFF pass.
    const Sweep result = sweep(4, 0xF0000000u, 0xF4FFFFFFu, {alone, across_the_first_block_edge_to_the_end});
    EXPECT_EQ(result.differences, 0u) << std::hex << "first at " << result.first_difference << std::dec << " after "
                                      << result.first_difference_before << " bytes";
    EXPECT_EQ(result.well_formed, 0x100000u);
}

}  // namespace
}  // namespace sum64
