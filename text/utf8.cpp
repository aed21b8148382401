// Layer text/.
#include "text/utf8.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "text/utf8_fault.hpp"
#include "text/utf8_sequences.hpp"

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
    after_e0 = 30,    // the second byte of E0 next, then one more
    after_ed = 36,    // the second byte of ED next, then one more
    after_f0 = 42,    // the second byte of F0 next, then two more
    after_f4 = 48,    // the second byte of F4 next, then two more
};
constexpr std::array<State, 9> states = {accept,   reject,   one_more, two_more, three_more,
                                         after_e0, after_ed, after_f0, after_f4};

// The leads whose second byte has a range of its own, each with the state
// that waits for it.
struct NarrowLead {
    unsigned char lead;
    State state;
};
constexpr std::array<NarrowLead, 4> narrow_leads = {
    {{0xE0, after_e0}, {0xED, after_ed}, {0xF0, after_f0}, {0xF4, after_f4}}};

// The state that waits for `more` continuation bytes.
constexpr State waiting_for(std::size_t more) {
    return more == 0 ? accept : more == 1 ? one_more : more == 2 ? two_more : three_more;
}

constexpr State after_lead(unsigned char byte) {
    const std::size_t length = sequence_length(byte);
    if (length == 0) return reject;
    for (const NarrowLead& narrow : narrow_leads) {
        if (narrow.lead == byte) return narrow.state;
    }
    return waiting_for(length - 1);
}

constexpr State next_state(State state, unsigned char byte) {
    if (state == accept) return after_lead(byte);
    if (state == reject) return reject;
    for (const NarrowLead& narrow : narrow_leads) {
        if (narrow.state == state) {
            return second_byte_range(narrow.lead).holds(byte) ? waiting_for(sequence_length(narrow.lead) - 2) : reject;
        }
    }
    if (!is_continuation(byte)) return reject;
    return state == one_more ? accept : state == two_more ? one_more : two_more;
}

constexpr std::array<std::uint64_t, 256> rows = [] {
    std::array<std::uint64_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (const State state : states) {
            table[byte] |= std::uint64_t{next_state(state, static_cast<unsigned char>(byte))} << state;
        }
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
// most three bytes back.
unsigned state_at_end(const unsigned char* begin, const unsigned char* end) noexcept {
    const std::string_view text(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    return run(accept, begin + last_character_start(text), end);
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
    state_ = has_utf8_fault(p, end) ? reject : state_at_end(p, end);
}

bool Utf8Check::well_formed() const noexcept { return state_ == accept; }

bool Utf8Check::failed() const noexcept { return state_ == reject; }

bool is_well_formed_utf8(std::string_view bytes) noexcept {
    Utf8Check check;
    check.add(bytes);
    return check.well_formed();
}

}  // namespace sum64
