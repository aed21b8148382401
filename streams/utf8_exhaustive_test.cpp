// The UTF-8 check on every sequence of one to three bytes, and on every
// four-byte sequence that opens with F0..F4, against the grammar of RFC 3629.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "streams/utf8.hpp"
#include "tests/reference/utf8_reference.hpp"

namespace sum64 {
namespace {

struct Sweep {
    std::size_t well_formed = 0;
    std::size_t differences = 0;
    std::uint32_t first_difference = 0;
};

// Every `length`-byte sequence whose bytes, read as a big-endian number, run
// from `first` to `last`.
Sweep sweep(std::size_t length, std::uint32_t first, std::uint32_t last) {
    Sweep result;
    char bytes[4];
    for (std::uint64_t value = first; value <= last; ++value) {
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(value >> (8 * (length - 1 - i)));
        const std::string_view text(bytes, length);
        const bool valid = is_well_formed_utf8(text);
        if (valid != reference::is_well_formed_utf8(text) && result.differences++ == 0) {
            result.first_difference = static_cast<std::uint32_t>(value);
        }
        result.well_formed += valid;
    }
    return result;
}

TEST(Utf8CheckExhaustive, EverySequenceOfOneToThreeBytes) {
    // ASCII; then a two-byte sequence beside ASCII; then a three-byte one
    // (U+0800..U+FFFF less the 2048 surrogates).
    const std::size_t well_formed[] = {128, 128 * 128 + 1920, 128 * 128 * 128 + 2 * 128 * 1920 + 61440};
    for (std::size_t length = 1; length <= 3; ++length) {
        const Sweep result = sweep(length, 0, static_cast<std::uint32_t>((std::uint64_t{1} << (8 * length)) - 1));
        EXPECT_EQ(result.differences, 0u) << std::hex << "first at " << result.first_difference;
        EXPECT_EQ(result.well_formed, well_formed[length - 1]) << length << " bytes";
    }
}

TEST(Utf8CheckExhaustive, EveryFourByteSequenceWithAFourByteLead) {
    // F0..F4 open nothing shorter: exactly U+10000..U+10FFFF pass.
    const Sweep result = sweep(4, 0xF0000000u, 0xF4FFFFFFu);
    EXPECT_EQ(result.differences, 0u) << std::hex << "first at " << result.first_difference;
    EXPECT_EQ(result.well_formed, 0x100000u);
}

}  // namespace
}  // namespace sum64
