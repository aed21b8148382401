// Layer text/.
// The checks of the bytes of a block of the UTF-8 check
// (text/generic/utf8_fault.hpp) by lookups of sixteen entries, written once
// against the lane vocabulary (Bytes, load, all, saturating_sub,
// NibbleTable, nibble_table, lookup, low_nibbles, high_nibbles): for the
// forms whose lanes have the lookup, where they take fewer steps than the
// ranges. Each form that takes it includes it inside its own namespace,
// after text/generic/utf8_fault.hpp; it includes nothing itself.

// The table of the sixteen entries, in order.
constexpr NibbleTable table_of(const unsigned char (&entries)[16]) noexcept {
    std::uint64_t words[2] = {0, 0};
    for (unsigned nibble = 0; nibble < 16; ++nibble) {
        words[nibble / 8] |= std::uint64_t{entries[nibble]} << (8 * (nibble % 8));
    }
    return nibble_table(words[0], words[1]);
}

// Each fault of a pair of bytes, the byte before and the byte, is a bit: the
// pair has it when the bit is in the entry of the byte before's high four
// bits, of its low four bits and of the byte's high four bits alike.
enum Utf8PairFault : unsigned char {
    lead_cut_short = 0x01,     // a lead, then no continuation: 11xxxxxx 0xxxxxxx or 11xxxxxx 11xxxxxx
    stray_after_ascii = 0x02,  // 0xxxxxxx 10xxxxxx
    overlong_three = 0x04,     // E0 80..9F
    above_10ffff = 0x08,       // F4 90..BF, F5..FF 80..BF
    surrogate = 0x10,          // ED A0..BF
    overlong_two = 0x20,       // C0, C1 80..BF
    overlong_four = 0x40,      // F0 80..8F; F5..FF 80..8F too
    continuation_pair = 0x80,  // 10xxxxxx 10xxxxxx: a fault unless a lead two or three back is due them
};

inline constexpr unsigned char any_low_bits = lead_cut_short | stray_after_ascii | continuation_pair;

struct Utf8Tables {
    NibbleTable before_high, before_low, byte_high;
    // The values of the test of the leads two and three back, beside the
    // tables rather than made in registers: the loop over the blocks beyond
    // ASCII then runs 4% fewer instructions.
    Bytes third_lead_from, fourth_lead_from, top_bit;
};

// Not const: the compiler then keeps them in registers for the whole loop.
constinit inline Utf8Tables utf8_tables = {
    // By the byte before's high four bits: ASCII, continuation, leads C, D, E, F.
    table_of({stray_after_ascii, stray_after_ascii, stray_after_ascii, stray_after_ascii, stray_after_ascii,
              stray_after_ascii, stray_after_ascii, stray_after_ascii, continuation_pair, continuation_pair,
              continuation_pair, continuation_pair, lead_cut_short | overlong_two, lead_cut_short,
              lead_cut_short | overlong_three | surrogate, lead_cut_short | above_10ffff | overlong_four}),
    // By its low four bits: 0 (C0, E0, F0), 1 (C1), 4 (F4), 5..F (F5..FF), D (ED).
    table_of({any_low_bits | overlong_three | overlong_two | overlong_four, any_low_bits | overlong_two, any_low_bits,
              any_low_bits, any_low_bits | above_10ffff, any_low_bits | above_10ffff | overlong_four,
              any_low_bits | above_10ffff | overlong_four, any_low_bits | above_10ffff | overlong_four,
              any_low_bits | above_10ffff | overlong_four, any_low_bits | above_10ffff | overlong_four,
              any_low_bits | above_10ffff | overlong_four, any_low_bits | above_10ffff | overlong_four,
              any_low_bits | above_10ffff | overlong_four, any_low_bits | above_10ffff | overlong_four | surrogate,
              any_low_bits | above_10ffff | overlong_four, any_low_bits | above_10ffff | overlong_four}),
    // By the byte's high four bits: ASCII, 8, 9, A and B (continuations), leads.
    table_of({lead_cut_short, lead_cut_short, lead_cut_short, lead_cut_short, lead_cut_short, lead_cut_short,
              lead_cut_short, lead_cut_short,
              stray_after_ascii | overlong_two | continuation_pair | overlong_three | overlong_four,
              stray_after_ascii | overlong_two | continuation_pair | overlong_three | above_10ffff,
              stray_after_ascii | overlong_two | continuation_pair | surrogate | above_10ffff,
              stray_after_ascii | overlong_two | continuation_pair | surrogate | above_10ffff, lead_cut_short,
              lead_cut_short, lead_cut_short, lead_cut_short}),
    Bytes{} + 0x60,
    Bytes{} + 0x70,
    Bytes{} + 0x80,
};

// The checks by lookups, as the checks by ranges (Utf8Ranges).
struct Utf8Nibbles {
    // The lane_count bytes at `at`: the faults of each byte with the one
    // before it, and a continuation pair told apart from the third or
    // fourth byte of a character by the lead two or three back (E0..FF,
    // F0..FF), which has the top bit after taking 0x60 or 0x70 saturating.
    [[gnu::always_inline]] static Bytes chunk(const unsigned char* at) noexcept {
        const Utf8Tables& tables = utf8_tables;
        const Bytes byte = load(at);
        const Bytes before = load(at - 1);
        const Bytes pair_faults = lookup(tables.before_high, high_nibbles(before)) &
                                  lookup(tables.before_low, low_nibbles(before)) &
                                  lookup(tables.byte_high, high_nibbles(byte));
        const Bytes due = (saturating_sub(load(at - 2), tables.third_lead_from) |
                           saturating_sub(load(at - 3), tables.fourth_lead_from)) &
                          tables.top_bit;
        return pair_faults ^ due;
    }

    // A block of utf8_block_bytes, not all of them ASCII.
    [[gnu::always_inline]] static void block(const unsigned char* at, Bytes& faults) noexcept {
#pragma GCC unroll 4
        for (std::ptrdiff_t part = 0; part < utf8_block_bytes; part += lane_count) faults |= chunk(at + part);
    }
};
