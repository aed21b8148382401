// Layer diagnostics/.
// Text from a debug file made safe to write to a terminal: every control
// character, line or paragraph separator and bidirectional control, and
// every byte of an invalid UTF-8 sequence, becomes U+FFFD, so that no debug
// file can add a line, reorder what a terminal shows or send it a sequence.
#pragma once

#include <cstddef>
#include <string_view>

namespace sum64 {

inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// The character at the start of non-empty text: its length in bytes, and
// whether it may be written as it is. A byte that begins no well-formed
// sequence is a character of one byte that may not.
struct CharacterAt {
    std::size_t length;
    bool safe;
};
CharacterAt character_at(std::string_view text) noexcept;

// Hands `text` to `add` in pieces, each unsafe character replaced.
template <class Add>
void add_safe_text(std::string_view text, Add&& add) noexcept {
    std::size_t safe_run = 0;
    while (safe_run < text.size()) {
        const CharacterAt character = character_at(text.substr(safe_run));
        if (character.safe) {
            safe_run += character.length;
            continue;
        }
        add(text.substr(0, safe_run));
        add(replacement_character);
        text.remove_prefix(safe_run + character.length);
        safe_run = 0;
    }
    add(text);
}

}  // namespace sum64
