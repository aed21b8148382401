// Layer diagnostics/.
#include "diagnostics/safe_text.hpp"

#include "text/utf8_sequences.hpp"

namespace sum64 {
namespace {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// The characters that may not reach a terminal, even well-formed.
constexpr CodePointRange unsafe_ranges[] = {
    {0x0000, 0x001F},  // C0 controls
    {0x007F, 0x009F},  // delete and the C1 controls
    {0x061C, 0x061C},  // arabic letter mark
    {0x200E, 0x200F},  // left-to-right and right-to-left marks
    {0x2028, 0x2029},  // line and paragraph separators
    {0x202A, 0x202E},  // embeddings, overrides and their end
    {0x2066, 0x2069},  // isolates and their end
};

bool is_unsafe(char32_t code_point) noexcept {
    for (const CodePointRange& range : unsafe_ranges) {
        if (code_point >= range.first && code_point <= range.last) return true;
    }
    return false;
}

}  // namespace

CharacterAt character_at(std::string_view text) noexcept {
    const std::size_t length = valid_sequence_length(text);
    if (length == 0) return {1, false};
    return {length, !is_unsafe(decode_sequence(text.substr(0, length)))};
}

}  // namespace sum64
