// The one second UTF-8 implementation for tests, written after the grammar of
// RFC 3629 (section 4) and fed one byte at a time, nothing shared with the
// program's: the check, the sequences and their code points, and the
// encoding of a code point.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sum64::reference {

bool is_well_formed_utf8(std::string_view bytes);

// Well-formed, or cut short in its last sequence only: the start of some
// well-formed text.
bool is_well_formed_utf8_start(std::string_view bytes);

// The length of the sequence that the byte opens, by the grammar: 1 to 4, or
// 0 for a byte that opens none.
std::size_t sequence_length(unsigned char lead);

// A well-formed sequence: its code point and its bytes.
struct Sequence {
    char32_t code_point;
    std::size_t length;
};

// The well-formed sequence at the front of the bytes, or nothing when none
// starts there.
std::optional<Sequence> sequence_at(std::string_view bytes);

// The UTF-8 form of a code point up to U+10FFFF, for building test texts.
std::string utf8_of(char32_t point);

}  // namespace sum64::reference
