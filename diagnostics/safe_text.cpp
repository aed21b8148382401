// Layer diagnostics/.
#include "diagnostics/safe_text.hpp"

#include "text/utf8_sequences.hpp"

namespace sum64 {

CharacterAt character_at(std::string_view text) noexcept {
    const std::size_t length = valid_sequence_length(text);
    if (length == 0) return {1, false};
    const char32_t code_point = decode_sequence(text.substr(0, length));
    const bool control = code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
    return {length, !control};
}

}  // namespace sum64
