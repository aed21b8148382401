// The bits of white_space_bits from two 32-byte parts a block, for machines
// with AVX2: functions built for that target call these, and only once
// machine_has_avx2() has said yes.
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>

#include "text/machine.hpp"
#include "text/white_space_bits.hpp"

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

// ASCII white space in two steps, by a byte shuffle that the baseline
// lacks: the table holds, at each value of the low four bits, the one
// white-space byte with them (space at 0, tab to carriage return at 9 to
// 13) or 0xFF, which no byte below 0x80 equals. A byte is white space when
// it equals its entry; the shuffle gives 0 for a byte with the top bit set.
struct AsciiWhiteTable {
    __m256i entries;
};
inline AsciiWhiteTable ascii_white_table = {
    {static_cast<long long>(0xFFFFFFFFFFFFFF20), static_cast<long long>(0xFFFF0D0C0B0A09FF),
     static_cast<long long>(0xFFFFFFFFFFFFFF20), static_cast<long long>(0xFFFF0D0C0B0A09FF)},
};

[[gnu::target("avx2,bmi,bmi2")]] inline std::uint32_t ascii_white_bits_avx2(__m256i bytes) noexcept {
    const __m256i entries = _mm256_shuffle_epi8(ascii_white_table.entries, bytes);
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(entries, bytes)));
}

[[gnu::target("avx2,bmi,bmi2")]] inline AsciiBits ascii_bits_avx2(const char* block) noexcept {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    return {ascii_white_bits_avx2(low) | (std::uint64_t{ascii_white_bits_avx2(high)} << 32),
            _mm256_movemask_epi8(_mm256_or_si256(low, high)) != 0};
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
