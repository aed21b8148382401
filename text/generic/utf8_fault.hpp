// Layer text/.
// The UTF-8 check of long stretches of bytes, written once against the lane
// vocabulary (Bytes, SignedBytes, lane_count, load, any, any_top_bit,
// where, all, saturating_sub): the walk over the blocks, has_utf8_fault_by, and the
// checks of the bytes of a block by ranges of values, Utf8Ranges, for every
// form; text/generic/utf8_nibbles.hpp has checks by lookups for the forms
// whose lanes have them. Each form includes this inside its own namespace,
// after the vocabulary; it includes nothing itself.

// Text is checked a block at a time, so that ASCII is skipped in long
// strides and the rare leads are looked for once a block. The loops over a
// block's lanes are unrolled: left as loops, they would make their byte
// values again in registers for every block.
inline constexpr std::ptrdiff_t utf8_block_bytes = 64;
static_assert(utf8_lanes_from == utf8_block_bytes);

// Every lane's verdict is drawn from its byte and the three bytes before
// it, loaded again at offsets -1, -2 and -3: no state runs from lane to lane
// or from chunk to chunk, and a sequence cut short at the end shows in no
// lane. The bytes before `at` must be readable.

// Not zero where a continuation byte (80..BF) stands where none is due, or
// the other way round. One is due exactly where a lead less than four bytes
// back reaches: C0..FF one back, E0..FF two back, F0..FF three back.
inline Bytes misplaced(const unsigned char* at) noexcept {
    const Bytes continuation = where(reinterpret_cast<SignedBytes>(load(at)) < -64);
    const Bytes due = saturating_sub(load(at - 1), all(0xBF)) | saturating_sub(load(at - 2), all(0xDF)) |
                      saturating_sub(load(at - 3), all(0xEF));
    return where(continuation == where(due == 0));
}

// Not zero for the bytes that are wrong wherever they stand: C0 and C1 open
// only overlong encodings, F5..FF open nothing.
inline Bytes never_right(Bytes bytes) noexcept {
    return where((bytes & 0xFE) == 0xC0) | saturating_sub(bytes, all(0xF4));
}

// Not zero where the byte before is never right, or where the byte is a
// second byte that its lead rules out: after E0 and F0 the smallest make
// overlong encodings (below A0 and 90), after ED and F4 the largest make
// surrogates or pass U+10FFFF (above 9F and 8F).
inline Bytes out_of_range(const unsigned char* at) noexcept {
    const Bytes byte = load(at);
    const Bytes before = load(at - 1);
    // Bit 4 sets F0 and F4 apart from E0 and ED.
    const Bytes four_byte = before & 0x10;
    const Bytes too_low = where((before & 0xEF) == 0xE0) & saturating_sub(0xA0 - four_byte, byte);
    const Bytes too_high = where((before == 0xED) | (before == 0xF4)) & saturating_sub(byte, 0x9F - four_byte);
    return never_right(before) | too_low | too_high;
}

// Not zero where out_of_range may find a fault: after C0, C1, E0, ED or
// F0..FF. Most text has none of these, so most blocks skip out_of_range.
inline Bytes after_rare_byte(const unsigned char* at) noexcept {
    const Bytes before = load(at - 1);
    return where((before == 0xE0) | (before == 0xED) | ((before & 0xFE) == 0xC0)) | saturating_sub(before, all(0xEF));
}

// Out of the loop, which then keeps its registers to itself.
[[gnu::noinline, gnu::flatten]] inline Bytes block_out_of_range(const unsigned char* at) noexcept {
    Bytes faults = out_of_range(at);
#pragma GCC unroll 4
    for (std::ptrdiff_t chunk = lane_count; chunk < utf8_block_bytes; chunk += lane_count) {
        faults |= out_of_range(at + chunk);
    }
    return faults;
}

// The checks by ranges: each function finds faults from the bytes at `at`
// and the three before them, and leaves lanes that are not zero where it
// finds one.
struct Utf8Ranges {
    // A block of utf8_block_bytes, not all of them ASCII.
    [[gnu::always_inline]] static void block(const unsigned char* at, Bytes& faults) noexcept {
        Bytes rare{};
#pragma GCC unroll 4
        for (std::ptrdiff_t chunk = 0; chunk < utf8_block_bytes; chunk += lane_count) {
            faults |= misplaced(at + chunk);
            rare |= after_rare_byte(at + chunk);
        }
        if (any(rare)) faults |= block_out_of_range(at);
    }

    // The lane_count bytes at `at`.
    [[gnu::always_inline]] static Bytes chunk(const unsigned char* at) noexcept {
        return misplaced(at) | out_of_range(at);
    }
};

// ASCII holds no fault of its own, so whole blocks of it are passed over.
template <std::ptrdiff_t bytes_tested>
inline bool is_ascii_span(const unsigned char* at) noexcept {
    Bytes bytes = load(at);
    for (std::ptrdiff_t chunk = lane_count; chunk < bytes_tested; chunk += lane_count) bytes |= load(at + chunk);
    return !any_top_bit(bytes);
}

inline bool is_ascii_block(const unsigned char* at) noexcept { return is_ascii_span<utf8_block_bytes>(at); }

// Runs of ASCII, once two blocks of it have come, are passed over this many
// bytes at a time: half the steps of the loop per byte. A lone block of
// ASCII between text beyond it takes no longer test.
inline constexpr std::ptrdiff_t ascii_stride = 2 * utf8_block_bytes;

// For an ASCII byte at `at`, the one fault it can show: a character begun
// before it and left open, or the byte just before it never right.
inline bool open_before(const unsigned char* at) noexcept { return at[-1] >= 0xC0 || at[-2] >= 0xE0 || at[-3] >= 0xF0; }

struct Utf8Findings {
    Bytes faults{};
    bool open_before_ascii = false;
    // Only a block after one beyond ASCII can have a character left open
    // before it; the bytes before the first block stand for ASCII.
    bool after_ascii = true;
};

// The block at `at`, and after two blocks of ASCII the run of it that
// follows, up to `end`; where the next block starts.
template <typename Checks>
inline const unsigned char* check_utf8_block(const unsigned char* at, const unsigned char* end,
                                             Utf8Findings& found) noexcept {
    if (is_ascii_block(at)) {
        at += utf8_block_bytes;
        if (!found.after_ascii) {
            found.open_before_ascii |= open_before(at - utf8_block_bytes);
            found.after_ascii = true;
            return at;
        }
        while (end - at >= ascii_stride && is_ascii_span<ascii_stride>(at)) at += ascii_stride;
        return at;
    }
    found.after_ascii = false;
    Checks::block(at, found.faults);
    return at + utf8_block_bytes;
}

// Whether the bytes from `begin` to `end`, at least utf8_lanes_from of
// them, a character starting at `begin`, break RFC 3629 anywhere; a
// sequence cut short at the end is no fault. Each form's has_utf8_fault
// takes this over its checks, with every function inlined into it, so that
// each form is built for its machine as a whole.
template <typename Checks>
[[gnu::flatten]] inline bool has_utf8_fault_by(const unsigned char* begin, const unsigned char* end) noexcept {
    constexpr auto chunk_bytes = static_cast<std::ptrdiff_t>(lane_count);
    Utf8Findings found;
    // The bytes before `begin` are not ours to read, and whatever they were
    // they closed their characters: three ASCII bytes stand in for them.
    unsigned char first[3 + utf8_block_bytes] = {};
    std::memcpy(first + 3, begin, utf8_block_bytes);
    check_utf8_block<Checks>(first + 3, first + 3 + utf8_block_bytes, found);
    const unsigned char* at = begin + utf8_block_bytes;
    while (end - at >= utf8_block_bytes) at = check_utf8_block<Checks>(at, end, found);
    for (; end - at > chunk_bytes; at += chunk_bytes) found.faults |= Checks::chunk(at);
    // The last chunk ends at the end, over bytes checked already, and judges
    // the last byte as a byte before the next one would have.
    const unsigned char* const last = end - chunk_bytes;
    found.faults |= Checks::chunk(last) | never_right(load(last));
    return found.open_before_ascii || any(found.faults);
}
