#include "streams/utf8.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sum64 {
namespace {

// The check is a small automaton over the bytes. Each state is a shift
// count: a byte's row holds, at the shift of every state, the state that
// the byte leads to from there. So the step from byte to byte is one shift,
// with no branch that the text could make hard to predict.
enum State : unsigned {
    accept = 0,       // between characters
    reject = 6,       // not well-formed; nothing leads out of it
    one_more = 12,    // one continuation byte (80..BF) to come
    two_more = 18,    // two to come
    three_more = 24,  // three to come
    after_e0 = 30,    // A0..BF next, else an overlong form
    after_ed = 36,    // 80..9F next, else an encoded surrogate
    after_f0 = 42,    // 90..BF next, else an overlong form
    after_f4 = 48,    // 80..8F next, else above U+10FFFF
};
constexpr std::array<State, 9> states = {accept,   reject,   one_more, two_more, three_more,
                                         after_e0, after_ed, after_f0, after_f4};

constexpr bool in(unsigned byte, unsigned low, unsigned high) { return byte >= low && byte <= high; }

// RFC 3629, section 4.
constexpr State next_state(State state, unsigned byte) {
    switch (state) {
    case accept:
        if (byte <= 0x7F) return accept;
        if (in(byte, 0xC2, 0xDF)) return one_more;
        if (byte == 0xE0) return after_e0;
        if (byte == 0xED) return after_ed;
        if (in(byte, 0xE1, 0xEF)) return two_more;
        if (byte == 0xF0) return after_f0;
        if (in(byte, 0xF1, 0xF3)) return three_more;
        if (byte == 0xF4) return after_f4;
        return reject;
    case reject: return reject;
    case one_more: return in(byte, 0x80, 0xBF) ? accept : reject;
    case two_more: return in(byte, 0x80, 0xBF) ? one_more : reject;
    case three_more: return in(byte, 0x80, 0xBF) ? two_more : reject;
    case after_e0: return in(byte, 0xA0, 0xBF) ? one_more : reject;
    case after_ed: return in(byte, 0x80, 0x9F) ? one_more : reject;
    case after_f0: return in(byte, 0x90, 0xBF) ? two_more : reject;
    case after_f4: return in(byte, 0x80, 0x8F) ? two_more : reject;
    }
    return reject;
}

constexpr std::array<std::uint64_t, 256> rows = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (const State state : states) table[byte] |= std::uint64_t{next_state(state, byte)} << state;
    }
    return table;
}();

constexpr unsigned state_bits = 63;

unsigned run(unsigned state, const unsigned char* p, const unsigned char* end) noexcept {
    std::uint64_t current = state;
    for (; p != end; ++p) current = rows[*p] >> (current & state_bits);
    return static_cast<unsigned>(current & state_bits);
}

constexpr std::ptrdiff_t chunk_bytes = 16;

bool all_ascii(const unsigned char* p) noexcept {
    std::uint64_t words[2];
    std::memcpy(words, p, sizeof words);
    return ((words[0] | words[1]) & 0x8080808080808080u) == 0;
}

bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The automaton alone, for pieces too short for the lanes.
unsigned check_short(unsigned state, const unsigned char* p, const unsigned char* end) noexcept {
    for (; end - p >= chunk_bytes; p += chunk_bytes) {
        // Most text is ASCII: between characters, it needs no automaton.
        if (state == accept && all_ascii(p)) continue;
        state = run(state, p, p + chunk_bytes);
        if (state == reject) return state;
    }
    return run(state, p, end);
}

// Sixteen bytes side by side; the compiler maps the operations on them to
// the machine's vector instructions, or to plain ones where it has none.
using Lanes = unsigned char __attribute__((vector_size(16)));
using SignedLanes = signed char __attribute__((vector_size(16)));

Lanes load(const unsigned char* p) noexcept {
    Lanes lanes;
    std::memcpy(&lanes, p, sizeof lanes);
    return lanes;
}

Lanes all(unsigned char byte) noexcept { return Lanes{} + byte; }

// A comparison's all-ones lanes, as bytes.
template <typename Comparison>
Lanes where(Comparison comparison) noexcept {
    return reinterpret_cast<Lanes>(comparison);
}

// a - b in each lane, or 0 where b is larger: not zero exactly where a > b.
Lanes excess(Lanes a, Lanes b) noexcept {
#if defined(__SSE2__)
    // The compiler's own form of this costs three instructions where the
    // machine has one.
    return reinterpret_cast<Lanes>(_mm_subs_epu8(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
#else
    return a - (a < b ? a : b);
#endif
}

// Not zero in the lanes of the 16 bytes from `at` that break RFC 3629,
// judged with the three bytes before them, which must be readable. A
// byte's verdict depends only on those four bytes, so the chunks need no
// state between them; a sequence cut short at the end shows in no lane.
[[gnu::always_inline]] inline Lanes faults(const unsigned char* at) noexcept {
    const Lanes byte = load(at);
    const Lanes before = load(at - 1);
    // A byte is a continuation (80..BF) exactly when a lead less than four
    // bytes back reaches it: C0..FF one back, E0..FF two, F0..FF three.
    const Lanes continuation = where(reinterpret_cast<SignedLanes>(byte) < -64);
    const Lanes due = excess(before, all(0xBF)) | excess(load(at - 2), all(0xDF)) | excess(load(at - 3), all(0xEF));
    const Lanes misplaced = where(continuation == where(due == 0));
    // C0 and C1 open only overlong forms; F5..FF open nothing.
    const Lanes never = where((byte & 0xFE) == 0xC0) | excess(byte, all(0xF4));
    // After E0 and F0 the smallest second bytes make overlong forms (below
    // A0 and 90); after ED and F4 the largest make surrogates or go above
    // U+10FFFF (above 9F and 8F). Bit 4 sets F0 and F4 apart.
    const Lanes shift = before & 0x10;
    const Lanes too_low = where((before & 0xEF) == 0xE0) & excess(0xA0 - shift, byte);
    const Lanes too_high = where((before == 0xED) | (before == 0xF4)) & excess(byte, 0x9F - shift);
    return misplaced | never | too_low | too_high;
}

bool any(Lanes lanes) noexcept {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

constexpr std::ptrdiff_t block_bytes = 4 * chunk_bytes;

// Well-formed text is mostly ASCII in long stretches, or not at all; the
// lanes skip the ASCII ones 64 bytes at a time.
bool is_ascii_block(const unsigned char* at) noexcept {
    return !any((load(at) | load(at + 16) | load(at + 32) | load(at + 48)) & 0x80);
}

// For an ASCII byte at `at`: whether a character begun before it is still
// open, the one fault that such a byte can show.
bool open_before(const unsigned char* at) noexcept { return at[-1] >= 0xC0 || at[-2] >= 0xE0 || at[-3] >= 0xF0; }

// What the lanes found so far: faults, or a character open before ASCII.
struct Findings {
    Lanes faults{};
    bool open = false;
};

[[gnu::always_inline]] inline void check_block(const unsigned char* at, Findings& found) noexcept {
    if (is_ascii_block(at)) {
        found.open |= open_before(at);
    } else {
        found.faults |= faults(at) | faults(at + 16) | faults(at + 32) | faults(at + 48);
    }
}

// Whether the bytes from `begin` to `end`, at least a block of them, break
// RFC 3629 anywhere, a character starting at `begin`; a sequence cut short
// at the end is no fault.
bool has_faults(const unsigned char* begin, const unsigned char* end) noexcept {
    Findings found;
    // The bytes before `begin` are not ours to read, and whatever they were
    // they closed their characters: three ASCII bytes stand in for them.
    unsigned char first[3 + block_bytes] = {};
    std::memcpy(first + 3, begin, block_bytes);
    check_block(first + 3, found);
    const unsigned char* at = begin + block_bytes;
    for (; end - at >= block_bytes; at += block_bytes) check_block(at, found);
    if (at != end) {
        for (; end - at > chunk_bytes; at += chunk_bytes) found.faults |= faults(at);
        // The last chunk ends at the end, over bytes already checked.
        found.faults |= faults(end - chunk_bytes);
    }
    return found.open || any(found.faults);
}

// The automaton's state at the end of bytes without faults from `begin`:
// that of the last character begun, which starts at most three bytes back
// unless it is complete.
unsigned state_at_end(const unsigned char* begin, const unsigned char* end) noexcept {
    for (auto at = end; at != begin && end - at < 3;) {
        --at;
        if (!is_continuation(*at)) return run(accept, at, end);
    }
    return accept;
}

}  // namespace

void Utf8Check::add(std::string_view piece) noexcept {
    auto p = reinterpret_cast<const unsigned char*>(piece.data());
    const auto end = p + piece.size();
    // A character left open by the piece before is finished first.
    for (; state_ != accept && state_ != reject && p != end; ++p) state_ = run(state_, p, p + 1);
    if (state_ != accept) return;
    if (end - p < block_bytes) {
        state_ = check_short(accept, p, end);
        return;
    }
    state_ = has_faults(p, end) ? reject : state_at_end(p, end);
}

bool Utf8Check::well_formed() const noexcept { return state_ == accept; }

bool is_well_formed_utf8(std::string_view bytes) noexcept {
    Utf8Check check;
    check.add(bytes);
    return check.well_formed();
}

}  // namespace sum64
