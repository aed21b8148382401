// Layer text/.
#include "text/utf8.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "text/forms.hpp"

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

// The automaton alone, from between characters, for pieces too short for
// the lanes.
unsigned check_short(const unsigned char* p, const unsigned char* end) noexcept {
    unsigned state = accept;
    for (; end - p >= chunk_bytes; p += chunk_bytes) {
        // Most text is ASCII: between characters, it needs no automaton.
        if (state == accept && all_ascii(p)) continue;
        state = run(state, p, p + chunk_bytes);
        if (state == reject) return state;
    }
    return run(state, p, end);
}

// The automaton's state at `end`, after bytes from `begin` in which the
// lanes found no fault: that of the last character begun, which starts at
// most three bytes back unless it is complete.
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
    if (end - p < utf8_lanes_from) {
        state_ = check_short(p, end);
        return;
    }
    state_ = active_form().has_utf8_fault(p, end) ? reject : state_at_end(p, end);
}

bool Utf8Check::well_formed() const noexcept { return state_ == accept; }

bool is_well_formed_utf8(std::string_view bytes) noexcept {
    Utf8Check check;
    check.add(bytes);
    return check.well_formed();
}

}  // namespace sum64
