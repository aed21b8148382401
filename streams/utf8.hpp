// The strict UTF-8 check (RFC 3629) of the input line. A leaf: it includes
// nothing of ours.
#pragma once

#include <string_view>

namespace sum64 {

// True when the bytes are well-formed UTF-8: no overlong forms, no encoded
// surrogates, nothing above U+10FFFF, no truncated sequence.
bool is_well_formed_utf8(std::string_view bytes) noexcept;

}  // namespace sum64
