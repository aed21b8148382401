// Layer text/.
#include "text/white_space_bits.hpp"

#include <string_view>

#include "text/utf8_sequences.hpp"
#include "text/white_space.hpp"

namespace sum64 {

std::size_t white_space_length(const unsigned char* p, const unsigned char* end) noexcept {
    const unsigned char lead = *p;
    if (lead < 0x80) return is_white_space(lead) ? 1 : 0;
    // Every white space above U+007F is U+0085, U+00A0 (lead C2) or in
    // pages 0x16, 0x20 and 0x30 (leads E1, E2, E3): no other lead needs
    // its sequence read.
    if (lead != 0xC2 && (lead < 0xE1 || lead > 0xE3)) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
    const std::size_t length = valid_sequence_length(rest);
    if (length == 0) return 0;
    return is_white_space(decode_sequence(rest.substr(0, length))) ? length : 0;
}

}  // namespace sum64
