// Layer text/.
// The strict UTF-8 check (RFC 3629) of the input line. A leaf: it includes
// nothing of ours.
#pragma once

#include <string_view>

namespace sum64 {

// True when the bytes are well-formed UTF-8: no overlong encodings, no encoded
// surrogates, nothing above U+10FFFF, no truncated sequence.
bool is_well_formed_utf8(std::string_view bytes) noexcept;

// The same check over bytes that come in pieces, each checked while it is
// at hand; a character may be split between pieces anywhere.
class Utf8Check {
public:
    void add(std::string_view piece) noexcept;
    // True when the pieces added so far, joined, are well-formed UTF-8.
    bool well_formed() const noexcept;
    // True when no bytes added after them can make the pieces so far
    // well-formed.
    bool failed() const noexcept;

private:
    unsigned state_ = 0;  // where the automaton stands after the last piece
};

}  // namespace sum64
