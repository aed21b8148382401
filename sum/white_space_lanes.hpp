// The tests of bytes for white space, written once for lanes of any width:
// the 16-byte lanes that every x86-64 has and the 32-byte lanes of AVX2 run
// the same comparisons. Results come back through references, since a wide
// vector returned by value would change the calling convention of the
// narrow build.
#pragma once

namespace sum64 {

// All ones in the lanes of ASCII white space: tab to carriage return, and
// space. The tab moved to 0 and compared unsigned: 0x09..0x0D in one test.
template <class Lanes>
[[gnu::always_inline]] inline void mark_ascii_white(const Lanes& bytes, Lanes& white) noexcept {
    white = reinterpret_cast<Lanes>((bytes == ' ') | ((bytes - '\t') < 5));
}

// White space above U+007F, byte by byte: U+0085 and U+00A0 (C2 85, C2 A0);
// U+1680 (E1 9A 80); U+2000 to U+200A, U+2028, U+2029 and U+202F (E2 80
// 80..8A, A8, A9, AF); U+205F (E2 81 9F); U+3000 (E3 80 80). All ones in
// the lanes whose byte is the first of such a form, given each byte and
// the two after it.
template <class Lanes>
[[gnu::always_inline]] inline void mark_wide_forms(const Lanes& first, const Lanes& second, const Lanes& third,
                                                   Lanes& two_bytes, Lanes& three_bytes) noexcept {
    const auto second_80 = second == 0x80;
    const auto third_80 = third == 0x80;
    const auto page_20 = (first == 0xE2) &
                         ((second_80 & (((third - 0x80) < 0x0B) | ((third | 1) == 0xA9) | (third == 0xAF))) |
                          ((second == 0x81) & (third == 0x9F)));
    const auto pages_16_30 = ((first == 0xE1) & (second == 0x9A) & third_80) | ((first == 0xE3) & second_80 & third_80);
    three_bytes = reinterpret_cast<Lanes>(page_20 | pages_16_30);
    two_bytes = reinterpret_cast<Lanes>((first == 0xC2) & ((second == 0x85) | (second == 0xA0)));
}

}  // namespace sum64
