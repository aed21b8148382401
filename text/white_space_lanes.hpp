// The tests of bytes for white space, written once for lanes of any width:
// the 16-byte lanes that every x86-64 has and the 32-byte lanes of AVX2 run
// the same comparisons for the wide forms (the 32-byte ASCII test has a
// shorter way of its own). Results come back through references, since a
// wide vector returned by value would change the calling convention of the
// narrow build.
#pragma once

namespace sum64 {

// The byte values that the ASCII test takes, in every lane.
template <class Lanes>
struct AsciiWhiteBytes {
    Lanes space = Lanes{} + ' ', tab = Lanes{} + '\t', four = Lanes{} + 4;
};

// All ones in the lanes of ASCII white space: tab to carriage return, and
// space. The tab moved to 0 and compared unsigned, as "the least of it and
// 4 is itself": 0x09..0x0D in one test.
template <class Lanes>
[[gnu::always_inline]] inline void mark_ascii_white(const Lanes& bytes, const AsciiWhiteBytes<Lanes>& values,
                                                    Lanes& white) noexcept {
    const Lanes from_tab = bytes - values.tab;
    white = reinterpret_cast<Lanes>((bytes == values.space) |
                                    (from_tab == (from_tab < values.four ? from_tab : values.four)));
}

// White space above U+007F, byte by byte: U+0085 and U+00A0 (C2 85, C2 A0);
// U+1680 (E1 9A 80); U+2000 to U+200A, U+2028, U+2029 and U+202F (E2 80
// 80..8A, A8, A9, AF); U+205F (E2 81 9F); U+3000 (E3 80 80). Each byte value
// that the forms are compared with, in every lane.
template <class Lanes>
struct WideFormBytes {
    Lanes c2 = Lanes{} + 0xC2, e1 = Lanes{} + 0xE1, e2 = Lanes{} + 0xE2, e3 = Lanes{} + 0xE3;
    Lanes x80 = Lanes{} + 0x80, x81 = Lanes{} + 0x81, x85 = Lanes{} + 0x85, x9a = Lanes{} + 0x9A;
    Lanes x9f = Lanes{} + 0x9F, xa0 = Lanes{} + 0xA0, xa9 = Lanes{} + 0xA9, xaf = Lanes{} + 0xAF;
    Lanes one = Lanes{} + 1, ten = Lanes{} + 10;
};

// All ones in the lanes whose byte is the first of a wide form, given each
// byte and the two after it.
template <class Lanes>
[[gnu::always_inline]] inline void mark_wide_forms(const Lanes& first, const Lanes& second, const Lanes& third,
                                                   const WideFormBytes<Lanes>& bytes, Lanes& two_bytes,
                                                   Lanes& three_bytes) noexcept {
    const auto second_80 = second == bytes.x80;
    const auto third_80 = third == bytes.x80;
    // 80..8A moved to 0..10 and compared unsigned, as "the least of it and
    // 10 is itself".
    const Lanes third_from_80 = third - bytes.x80;
    const auto third_to_8a = third_from_80 == (third_from_80 < bytes.ten ? third_from_80 : bytes.ten);
    const auto page_20 =
        (first == bytes.e2) & ((second_80 & (third_to_8a | ((third | bytes.one) == bytes.xa9) | (third == bytes.xaf))) |
                               ((second == bytes.x81) & (third == bytes.x9f)));
    const auto pages_16_30 =
        ((first == bytes.e1) & (second == bytes.x9a) & third_80) | ((first == bytes.e3) & second_80 & third_80);
    three_bytes = reinterpret_cast<Lanes>(page_20 | pages_16_30);
    two_bytes = reinterpret_cast<Lanes>((first == bytes.c2) & ((second == bytes.x85) | (second == bytes.xa0)));
}

}  // namespace sum64
