// Layer text/.
// The one account of UTF-8 sequences (RFC 3629, section 4): which bytes
// lead a sequence and how long it is, the range of the byte after each lead,
// and the code point of a sequence. The check of the line, the white-space
// test, and the streams' trimming and console writes read sequences through
// these; so can any text that must be taken a sequence at a time. A leaf:
// it includes nothing of ours.
#pragma once

#include <cstddef>
#include <string_view>

namespace sum64 {

// 80..BF: the bytes after a sequence's first.
constexpr bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The bytes of the sequence that `lead` opens: 1 for ASCII, 2 for C2..DF, 3
// for E0..EF, 4 for F0..F4; 0 for a byte that opens none (a continuation
// byte; C0 and C1, which open only overlong encodings; F5..FF).
constexpr std::size_t sequence_length(unsigned char lead) noexcept {
    if (lead < 0x80) return 1;
    if (lead < 0xC2) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return lead < 0xF5 ? 4 : 0;
}

struct ByteRange {
    unsigned char low;
    unsigned char high;

    constexpr bool holds(unsigned char byte) const noexcept { return byte >= low && byte <= high; }
};

// Every byte after the second.
inline constexpr ByteRange any_continuation = {0x80, 0xBF};

// The bytes that may follow `lead`, a lead of two to four bytes: any
// continuation byte, but after E0 and F0 the smallest would be overlong
// encodings, after ED the largest surrogates, after F4 beyond U+10FFFF.
constexpr ByteRange second_byte_range(unsigned char lead) noexcept {
    switch (lead) {
    case 0xE0: return {0xA0, 0xBF};
    case 0xED: return {0x80, 0x9F};
    case 0xF0: return {0x90, 0xBF};
    case 0xF4: return {0x80, 0x8F};
    default: return any_continuation;
    }
}

// The bytes of the well-formed sequence at the front of `at`, or 0 when
// none starts there: no lead, a byte out of its range, or a sequence cut
// short by the end of `at`.
constexpr std::size_t valid_sequence_length(std::string_view at) noexcept {
    if (at.empty()) return 0;
    const auto lead = static_cast<unsigned char>(at[0]);
    const std::size_t length = sequence_length(lead);
    if (length <= 1 || at.size() < length) return length <= 1 ? length : 0;
    if (!second_byte_range(lead).holds(static_cast<unsigned char>(at[1]))) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!is_continuation(static_cast<unsigned char>(at[i]))) return 0;
    }
    return length;
}

// Where the last character of `text` begins: at its last byte that is not a
// continuation byte; 0 when there is none. A cut at that offset falls
// between characters.
constexpr std::size_t last_character_start(std::string_view text) noexcept {
    std::size_t start = text.size();
    while (start > 0 && is_continuation(static_cast<unsigned char>(text[start - 1]))) --start;
    return start == 0 ? 0 : start - 1;
}

// The code point of `sequence`, one well-formed sequence and nothing else.
constexpr char32_t decode_sequence(std::string_view sequence) noexcept {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1) return lead;
    // The lead keeps the bits below its run of ones and the zero after it.
    char32_t code_point = lead & (0x7Fu >> sequence.size());
    for (const char byte : sequence.substr(1)) {
        code_point = (code_point << 6) | (static_cast<unsigned char>(byte) & 0x3Fu);
    }
    return code_point;
}

}  // namespace sum64
