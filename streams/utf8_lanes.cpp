#include "streams/utf8_lanes.hpp"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sum64 {
namespace {

// Sixteen bytes side by side; the compiler maps the operations on them to
// the machine's vector instructions, or to plain ones where it has none.
using Lanes = unsigned char __attribute__((vector_size(16)));
using SignedLanes = signed char __attribute__((vector_size(16)));

constexpr std::ptrdiff_t chunk_bytes = sizeof(Lanes);
// Text is checked a block at a time, so that ASCII is skipped in long
// strides and the rare leads are looked for once a block.
constexpr std::ptrdiff_t block_bytes = 4 * chunk_bytes;
static_assert(utf8_lanes_from == block_bytes);

Lanes load(const unsigned char* p) noexcept {
    Lanes lanes;
    std::memcpy(&lanes, p, sizeof lanes);
    return lanes;
}

Lanes all(unsigned char byte) noexcept { return Lanes{} + byte; }

// The all-ones lanes of a comparison, as bytes.
template <typename Comparison>
Lanes where(Comparison comparison) noexcept {
    return reinterpret_cast<Lanes>(comparison);
}

bool any(Lanes lanes) noexcept {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// a - b in each lane, or 0 where b is larger: not zero exactly where a > b.
Lanes excess(Lanes a, Lanes b) noexcept {
#if defined(__SSE2__)
    // The compiler's own form of this takes three instructions where the
    // machine has one.
    return reinterpret_cast<Lanes>(_mm_subs_epu8(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
#else
    return a - (a < b ? a : b);
#endif
}

// Every lane's verdict is drawn from its byte and the three bytes before
// it, loaded again at offsets -1, -2 and -3: no state runs from lane to lane
// or from chunk to chunk, and a sequence cut short at the end shows in no
// lane. The bytes before `at` must be readable.

// Not zero where a continuation byte (80..BF) stands where none is due, or
// the other way round. One is due exactly where a lead less than four bytes
// back reaches: C0..FF one back, E0..FF two back, F0..FF three back.
[[gnu::always_inline]] inline Lanes misplaced(const unsigned char* at) noexcept {
    const Lanes continuation = where(reinterpret_cast<SignedLanes>(load(at)) < -64);
    const Lanes due = excess(load(at - 1), all(0xBF)) | excess(load(at - 2), all(0xDF)) | excess(load(at - 3), all(0xEF));
    return where(continuation == where(due == 0));
}

// Not zero for the bytes that are wrong wherever they stand: C0 and C1 open
// only overlong forms, F5..FF open nothing.
Lanes never_right(Lanes bytes) noexcept { return where((bytes & 0xFE) == 0xC0) | excess(bytes, all(0xF4)); }

// Not zero where the byte before is never right, or where the byte is a
// second byte that its lead rules out: after E0 and F0 the smallest make
// overlong forms (below A0 and 90), after ED and F4 the largest make
// surrogates or pass U+10FFFF (above 9F and 8F).
[[gnu::always_inline]] inline Lanes out_of_range(const unsigned char* at) noexcept {
    const Lanes byte = load(at);
    const Lanes before = load(at - 1);
    // Bit 4 sets F0 and F4 apart from E0 and ED.
    const Lanes four_byte = before & 0x10;
    const Lanes too_low = where((before & 0xEF) == 0xE0) & excess(0xA0 - four_byte, byte);
    const Lanes too_high = where((before == 0xED) | (before == 0xF4)) & excess(byte, 0x9F - four_byte);
    return never_right(before) | too_low | too_high;
}

// Not zero where out_of_range may find a fault: after C0, C1, E0, ED or
// F0..FF. Most text has none of these, so most blocks skip out_of_range.
[[gnu::always_inline]] inline Lanes after_rare_byte(const unsigned char* at) noexcept {
    const Lanes before = load(at - 1);
    return where((before == 0xE0) | (before == 0xED) | ((before & 0xFE) == 0xC0)) | excess(before, all(0xEF));
}

// Out of the loop, which then keeps its registers to itself.
[[gnu::noinline]] Lanes block_out_of_range(const unsigned char* at) noexcept {
    return out_of_range(at) | out_of_range(at + 16) | out_of_range(at + 32) | out_of_range(at + 48);
}

// ASCII holds no fault of its own, so whole blocks of it are passed over.
bool is_ascii_block(const unsigned char* at) noexcept {
    return !any((load(at) | load(at + 16) | load(at + 32) | load(at + 48)) & 0x80);
}

// For an ASCII byte at `at`, the one fault it can show: a character begun
// before it and left open, or the byte just before it never right.
bool open_before(const unsigned char* at) noexcept { return at[-1] >= 0xC0 || at[-2] >= 0xE0 || at[-3] >= 0xF0; }

struct Findings {
    Lanes faults{};
    bool open_before_ascii = false;
};

[[gnu::always_inline]] inline void check_block(const unsigned char* at, Findings& found) noexcept {
    if (is_ascii_block(at)) {
        found.open_before_ascii |= open_before(at);
        return;
    }
    Lanes rare{};
    for (std::ptrdiff_t chunk = 0; chunk < block_bytes; chunk += chunk_bytes) {
        found.faults |= misplaced(at + chunk);
        rare |= after_rare_byte(at + chunk);
    }
    if (any(rare)) found.faults |= block_out_of_range(at);
}

}  // namespace

bool has_utf8_fault(const unsigned char* begin, const unsigned char* end) noexcept {
    Findings found;
    // The bytes before `begin` are not ours to read, and whatever they were
    // they closed their characters: three ASCII bytes stand in for them.
    unsigned char first[3 + block_bytes] = {};
    std::memcpy(first + 3, begin, block_bytes);
    check_block(first + 3, found);
    const unsigned char* at = begin + block_bytes;
    for (; end - at >= block_bytes; at += block_bytes) check_block(at, found);
    for (; end - at > chunk_bytes; at += chunk_bytes) found.faults |= misplaced(at) | out_of_range(at);
    // The last chunk ends at the end, over bytes checked already, and judges
    // the last byte as a byte before the next one would have.
    const unsigned char* const last = end - chunk_bytes;
    found.faults |= misplaced(last) | out_of_range(last) | never_right(load(last));
    return found.open_before_ascii || any(found.faults);
}

}  // namespace sum64
