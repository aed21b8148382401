// Layer text/.
// Which bytes of a 64-byte block belong to white-space code points, written
// once against the lane vocabulary (Bytes, lane_count, load, top_bits,
// any_top_bit, min, ascii_white). Each form includes this inside its own
// namespace, after the vocabulary and text/white_space_bits.hpp; it
// includes nothing itself.

inline constexpr unsigned lanes_per_block = bytes_per_block / lane_count;

struct AsciiBits {
    std::uint64_t white;  // the ASCII white space: tab to carriage return, space
    bool beyond_ascii;    // some byte belongs to a code point above U+007F
};

// Each part is loaded once and kept in registers: a copy of the block in
// memory would cost a store and a load per part.
[[gnu::always_inline]] inline AsciiBits ascii_bits(const char* block) noexcept {
    std::uint64_t white = 0;
    Bytes all_parts{};
#pragma GCC unroll 4
    for (unsigned part = 0; part < lanes_per_block; ++part) {
        const Bytes bytes = load(block + lane_count * part);
        all_parts |= bytes;
        white |= std::uint64_t{top_bits(ascii_white(bytes))} << (lane_count * part);
    }
    return {white, any_top_bit(all_parts)};
}

// White space above U+007F, byte by byte: U+0085 and U+00A0 (C2 85, C2 A0);
// U+1680 (E1 9A 80); U+2000 to U+200A, U+2028, U+2029 and U+202F (E2 80
// 80..8A, A8, A9, AF); U+205F (E2 81 9F); U+3000 (E3 80 80). Each byte value
// that the sequences are compared with, in every lane; not const, so that the
// compiler takes them from memory as operands rather than making each
// again in a register for every block.
struct WideWhiteBytes {
    Bytes c2 = Bytes{} + 0xC2, e1 = Bytes{} + 0xE1, e2 = Bytes{} + 0xE2, e3 = Bytes{} + 0xE3;
    Bytes x80 = Bytes{} + 0x80, x81 = Bytes{} + 0x81, x85 = Bytes{} + 0x85, x9a = Bytes{} + 0x9A;
    Bytes x9f = Bytes{} + 0x9F, xa0 = Bytes{} + 0xA0, xa9 = Bytes{} + 0xA9, xaf = Bytes{} + 0xAF;
    Bytes one = Bytes{} + 1, ten = Bytes{} + 10;
};
inline WideWhiteBytes wide_white_bytes;

// All ones in the lanes whose byte is the first of a wide white space, given each
// byte and the two after it.
[[gnu::always_inline]] inline void mark_wide_white(Bytes first, Bytes second, Bytes third, Bytes& two_bytes,
                                                   Bytes& three_bytes) noexcept {
    const WideWhiteBytes& bytes = wide_white_bytes;
    const auto second_80 = second == bytes.x80;
    const auto third_80 = third == bytes.x80;
    // 80..8A moved to 0..10 and compared unsigned, as "the least of it and
    // 10 is itself".
    const Bytes third_from_80 = third - bytes.x80;
    const auto third_to_8a = third_from_80 == min(third_from_80, bytes.ten);
    const auto page_20 =
        (first == bytes.e2) & ((second_80 & (third_to_8a | ((third | bytes.one) == bytes.xa9) | (third == bytes.xaf))) |
                               ((second == bytes.x81) & (third == bytes.x9f)));
    const auto pages_16_30 =
        ((first == bytes.e1) & (second == bytes.x9a) & third_80) | ((first == bytes.e3) & second_80 & third_80);
    three_bytes = reinterpret_cast<Bytes>(page_20 | pages_16_30);
    two_bytes = reinterpret_cast<Bytes>((first == bytes.c2) & ((second == bytes.x85) | (second == bytes.xa0)));
}

[[gnu::always_inline]] inline WideWhiteStarts wide_white_starts(const char* block) noexcept {
    WideWhiteStarts starts{0, 0};
#pragma GCC unroll 4
    for (unsigned part = 0; part < lanes_per_block; ++part) {
        const char* const at = block + lane_count * part;
        Bytes two_bytes, three_bytes;
        mark_wide_white(load(at), load(at + 1), load(at + 2), two_bytes, three_bytes);
        starts.three_bytes |= std::uint64_t{top_bits(three_bytes)} << (lane_count * part);
        starts.two_bytes |= std::uint64_t{top_bits(two_bytes)} << (lane_count * part);
    }
    return starts;
}

// The bytes that may lead white space above U+007F: C2, E1, E2, E3.
inline std::uint64_t wide_leads(const char* block) noexcept {
    std::uint64_t leads = 0;
    for (unsigned part = 0; part < lanes_per_block; ++part) {
        const Bytes bytes = load(block + lane_count * part);
        const auto lead = (bytes == 0xC2) | (((bytes & 0xFC) == 0xE0) & (bytes != 0xE0));
        leads |= std::uint64_t{top_bits(reinterpret_cast<Bytes>(lead))} << (lane_count * part);
    }
    return leads;
}

// The last, shorter block, and a block beyond ASCII too near the line's
// end for the reads of the wide white space: code point by code point from the leads.
[[gnu::noinline]] inline std::uint64_t white_space_bits_at_end(const char* block_chars, const char* end_chars,
                                                               std::uint64_t& carried) noexcept {
    const auto block = reinterpret_cast<const unsigned char*>(block_chars);
    const auto end = reinterpret_cast<const unsigned char*>(end_chars);
    const auto left = static_cast<std::size_t>(end - block);
    // Padded with spaces: white space past the end.
    char padded[bytes_per_block];
    std::memset(padded, ' ', sizeof padded);
    if (left != 0) std::memcpy(padded, block, left < bytes_per_block ? left : bytes_per_block);
    std::uint64_t white = ascii_bits(padded).white | carried;
    carried = 0;
    for (std::uint64_t leads = wide_leads(padded); leads != 0; leads &= leads - 1) {
        const std::size_t at = lowest_bit(leads);
        const std::size_t length = white_space_length(block + at, end);
        // Bits past the block go to the next one.
        const std::uint64_t run = (std::uint64_t{1} << length) - 1;
        white |= run << at;
        if (at + length > bytes_per_block) carried |= run >> (bytes_per_block - at);
    }
    return white;
}

// Bit i stands for byte block[i]; bytes at or past `end` count as white
// space. The blocks of a line are taken in order: `carried` holds the bits
// of this block that belong to a code point begun in the block before, 0
// for the first, and is left holding those of the next. A block of ASCII
// bytes has none, and leaves none.
[[gnu::always_inline]] inline std::uint64_t white_space_bits(const char* block, const char* end,
                                                             std::uint64_t& carried) noexcept {
    if (end - block >= static_cast<std::ptrdiff_t>(bytes_per_block)) {
        const AsciiBits bits = ascii_bits(block);
        if (!bits.beyond_ascii) return bits.white;
        if (end - block >= wide_sequences_read) return white_of_starts(bits.white, wide_white_starts(block), carried);
    }
    return white_space_bits_at_end(block, end, carried);
}
