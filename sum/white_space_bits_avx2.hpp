// The bits of white_space_bits from two 32-byte parts a block, for machines
// with AVX2: functions built for that target call these, and only once
// machine_has_avx2() has said yes.
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>

#include "streams/machine.hpp"
#include "sum/white_space_bits.hpp"

namespace sum64 {

using WideByteLanes = unsigned char __attribute__((vector_size(32)));

[[gnu::target("avx2,bmi,bmi2")]] inline WideByteLanes load_wide_lanes(const char* bytes) noexcept {
    WideByteLanes lanes;
    std::memcpy(&lanes, bytes, sizeof lanes);
    return lanes;
}

[[gnu::target("avx2,bmi,bmi2")]] inline std::uint32_t wide_top_bits(WideByteLanes lanes) noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(lanes)));
}

// The lanes of byte values below are not const: the compiler would then
// make each again in a register for every block, three instructions
// apiece, where it now takes them from memory as operands.

[[gnu::target("avx2,bmi,bmi2")]] inline AsciiBits ascii_bits_avx2(const char* block) noexcept {
    static AsciiWhiteBytes<WideByteLanes> white_bytes;
    const WideByteLanes low = load_wide_lanes(block);
    const WideByteLanes high = load_wide_lanes(block + 32);
    WideByteLanes low_white, high_white;
    mark_ascii_white(low, white_bytes, low_white);
    mark_ascii_white(high, white_bytes, high_white);
    return {wide_top_bits(low_white) | (std::uint64_t{wide_top_bits(high_white)} << 32), wide_top_bits(low | high) != 0};
}

[[gnu::target("avx2,bmi,bmi2")]] inline WideFormStarts wide_form_starts_avx2(const char* block) noexcept {
    static WideFormBytes<WideByteLanes> form_bytes;
    WideFormStarts starts{0, 0};
#pragma GCC unroll 2
    for (unsigned part = 0; part < 2; ++part) {
        WideByteLanes two_bytes, three_bytes;
        mark_wide_forms(load_wide_lanes(block + 32 * part), load_wide_lanes(block + 32 * part + 1),
                        load_wide_lanes(block + 32 * part + 2), form_bytes, two_bytes, three_bytes);
        starts.three_bytes |= std::uint64_t{wide_top_bits(three_bytes)} << (32 * part);
        starts.two_bytes |= std::uint64_t{wide_top_bits(two_bytes)} << (32 * part);
    }
    return starts;
}

// The same bits as white_space_bits, under the same rules.
[[gnu::target("avx2,bmi,bmi2")]] inline std::uint64_t white_space_bits_avx2(const char* block, const char* end,
                                                                            std::uint64_t& carried) noexcept {
    if (end - block >= static_cast<std::ptrdiff_t>(bytes_per_block)) {
        const AsciiBits bits = ascii_bits_avx2(block);
        if (!bits.beyond_ascii) return bits.white;
        if (end - block >= wide_forms_read) return white_of_forms(bits.white, wide_form_starts_avx2(block), carried);
    }
    return white_space_bits_at_end(block, end, carried);
}

}  // namespace sum64
#endif
