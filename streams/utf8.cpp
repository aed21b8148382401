#include "streams/utf8.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace sum64 {
namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080u;

std::uint64_t load_word(const unsigned char* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The index, in memory order, of the first byte whose flag bit is set.
int first_flagged_byte(std::uint64_t flags) noexcept {
    return (std::endian::native == std::endian::little ? std::countr_zero(flags) : std::countl_zero(flags)) / 8;
}

// What a lead byte allows: the length of its sequence (0: not a lead) and
// the range of the byte after it, which is where overlong forms, encoded
// surrogates and code points above U+10FFFF show.
struct LeadRule {
    std::uint8_t length;
    std::uint8_t second_low;
    std::uint8_t second_high;
};

constexpr std::array<LeadRule, 256> lead_rules = [] {
    std::array<LeadRule, 256> rules{};
    for (unsigned lead = 0xC2; lead <= 0xDF; ++lead) rules[lead] = {2, 0x80, 0xBF};
    for (unsigned lead = 0xE0; lead <= 0xEF; ++lead) rules[lead] = {3, 0x80, 0xBF};
    rules[0xE0].second_low = 0xA0;
    rules[0xED].second_high = 0x9F;
    for (unsigned lead = 0xF0; lead <= 0xF4; ++lead) rules[lead] = {4, 0x80, 0xBF};
    rules[0xF0].second_low = 0x90;
    rules[0xF4].second_high = 0x8F;
    return rules;
}();

bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The byte after the lead has been judged; the others must be continuations.
bool has_continuations(const unsigned char* p, unsigned length) noexcept {
    for (unsigned i = 2; i < length; ++i) {
        if (!is_continuation(p[i])) return false;
    }
    return true;
}

}  // namespace

bool is_well_formed_utf8(std::string_view bytes) noexcept {
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto end = p + bytes.size();
    while (p != end) {
        // Most input is ASCII: step over it sixteen, then eight bytes at a
        // time, and straight to the first byte that is not.
        while (end - p >= 16 && ((load_word(p) | load_word(p + 8)) & high_bits) == 0) p += 16;
        if (end - p >= 8) {
            const std::uint64_t high = load_word(p) & high_bits;
            if (high == 0) {
                p += 8;
                continue;
            }
            p += first_flagged_byte(high);
        }
        // Here fewer than eight bytes are left, or p is at a byte above 0x7F.
        while (p != end && *p >= 0x80) {
            const LeadRule rule = lead_rules[*p];
            if (rule.length == 0 || end - p < rule.length) return false;
            if (p[1] < rule.second_low || p[1] > rule.second_high) return false;
            if (!has_continuations(p, rule.length)) return false;
            p += rule.length;
        }
        if (p != end && end - p < 8) ++p;
    }
    return true;
}

}  // namespace sum64
