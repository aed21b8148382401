// Layer text/.
// The lane vocabulary of sixteen bytes side by side, written plainly: the
// compiler maps the operations to the machine's vector instructions, or to
// plain ones where it has none. The form for every machine takes it where
// the baseline of the machine has no SSE2; text/lanes/bytes16_sse2.hpp
// takes its plain parts and adds the SSE2 steps. The generic kernels are
// written against these names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/digit_words.hpp"

namespace sum64::lanes16 {

using Bytes = unsigned char __attribute__((vector_size(16)));
using SignedBytes = signed char __attribute__((vector_size(16)));
inline constexpr std::size_t lane_count = 16;

// Forced inline, as every function here: on 32-bit x86 the SSE2 form takes
// them too, and a call between code with and without SSE2 would pass the
// lanes two different ways.
[[gnu::always_inline]] inline Bytes load(const void* bytes) noexcept {
    Bytes lanes;
    std::memcpy(&lanes, bytes, sizeof lanes);
    return lanes;
}

// Bit i of the result is the top bit of lane i, on any machine.
[[gnu::always_inline]] inline std::uint32_t top_bits_portably(Bytes lanes) noexcept {
    std::uint32_t bits = 0;
    for (unsigned lane = 0; lane < lane_count; ++lane) bits |= static_cast<std::uint32_t>(lanes[lane] >> 7) << lane;
    return bits;
}

[[gnu::always_inline]] inline bool any(Bytes lanes) noexcept {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Whether any lane has its top bit set.
[[gnu::always_inline]] inline bool any_top_bit(Bytes lanes) noexcept { return any(lanes & 0x80); }

// The all-ones lanes of a comparison, as bytes.
template <typename Comparison>
[[gnu::always_inline]] inline Bytes where(const Comparison& comparison) noexcept {
    return reinterpret_cast<Bytes>(comparison);
}

// The byte in every lane.
[[gnu::always_inline]] inline Bytes all(unsigned char byte) noexcept { return Bytes{} + byte; }

// The steps that machines with sixteen-byte instructions take in one
// (text/lanes/bytes16_sse2.hpp), written plainly: the compiler maps them to
// the machine's vector instructions, or to plain ones where it has none.
[[gnu::always_inline]] inline std::uint32_t top_bits(Bytes lanes) noexcept { return top_bits_portably(lanes); }

[[gnu::always_inline]] inline Bytes saturating_sub(Bytes a, Bytes b) noexcept { return a - (a < b ? a : b); }

[[gnu::always_inline]] inline Bytes min(Bytes a, Bytes b) noexcept { return a < b ? a : b; }

// All ones in the lanes of ASCII white space: tab to carriage return, and
// space. The tab moved to 0 and compared unsigned, as "the least of it and
// 4 is itself": 0x09..0x0D in one test.
[[gnu::always_inline]] inline Bytes ascii_white(Bytes bytes) noexcept {
    const Bytes from_tab = bytes - '\t';
    return reinterpret_cast<Bytes>((bytes == ' ') | (from_tab == min(from_tab, Bytes{} + 4)));
}

// How many digits digits_value takes at once.
inline constexpr std::size_t digits_at_once = 16;

[[gnu::always_inline]] inline bool digits_value(const char* end, std::size_t count, std::uint64_t& value) noexcept {
    return digit_words::trailing_digits_value_portably(end, count, value);
}

// No steps of their own for blocks of plain tokens: each token is tested
// as it is converted.
struct PlainBlockSteps {
    static constexpr bool available = false;
};

// Lists of one-digit tokens one white-space byte apart: the values of the 32
// bytes at every second place of the 64 from `block`, from the first
// (`phase` 0) or the second (1), into `into`; false when one of them is not
// a digit, and `into` then holds nothing of use.
template <unsigned phase>
[[gnu::always_inline]] inline bool one_digit_values(const char* block, std::int64_t* into) noexcept {
    unsigned above_nine = 0;
    for (unsigned i = 0; i < 32; ++i) {
        const unsigned digit = static_cast<unsigned char>(block[2 * i + phase]) - unsigned{'0'};
        above_nine |= static_cast<unsigned>(digit > 9);
        into[i] = digit;
    }
    return above_nine == 0;
}

}  // namespace sum64::lanes16
