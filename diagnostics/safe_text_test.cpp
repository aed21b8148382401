// Layer diagnostics/.
#include "diagnostics/safe_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <string>

#include "text/utf8.hpp"
#include "text/utf8_sequences.hpp"

namespace sum64 {
namespace {

std::string safe(std::string_view text) {
    std::string written;
    add_safe_text(text, [&](std::string_view piece) { written += piece; });
    return written;
}

const std::string fffd(replacement_character);

// What a terminal must not be sent, as the report's rules list it.
bool is_unsafe(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x061C || c == 0x200E ||
           c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string utf8_of(char32_t c) {
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    if (c < 0x800) return {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    if (c < 0x10000) {
        return {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                static_cast<char>(0x80 | (c & 0x3F))};
    }
    return {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
            static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
}

TEST(SafeText, KeepsPrintableTextAndReplacesEveryUnsafeCharacter) {
    const struct {
        std::string_view name;
        std::string text;
        std::string written;
    } cases[] = {
        {"plain", "sum64::run_sum_command()", "sum64::run_sum_command()"},
        {"empty", "", ""},
        {"well-formed, of every length", "\u00e9\u8bf7\U0001F600~", "\u00e9\u8bf7\U0001F600~"},
        {"line feed and bell", "a\nowned\a!", "a" + fffd + "owned" + fffd + "!"},
        {"NUL, escape, delete", std::string("\0\x1b[2J\x7f", 6), fffd + fffd + "[2J" + fffd},
        {"the C1 controls are one character each", "\u0085x\u009b", fffd + "x" + fffd},
        {"the first character after the C1 controls", "\u00a0", "\u00a0"},
        {"a lone continuation byte", "a\x80z", "a" + fffd + "z"},
        {"each byte of a truncated sequence", "\xe8\xaf", fffd + fffd},
        {"a truncated sequence before ASCII", "\xe8\xafx", fffd + fffd + "x"},
        {"an overlong form", "\xc0\xaf", fffd + fffd},
        {"an encoded surrogate", "\xed\xa0\x80", fffd + fffd + fffd},
        {"above U+10FFFF", "\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"bytes that never lead", "\xfe\xff", fffd + fffd},
        {"a right-to-left override and its end", "a\u202eevil\u202cb", "a" + fffd + "evil" + fffd + "b"},
        {"line and paragraph separators", "\u2028x\u2029", fffd + "x" + fffd},
        {"marks and isolates", "\u061c\u200e\u200f\u2066\u2069", fffd + fffd + fffd + fffd + fffd},
        {"the neighbours of the separators and controls", "\u2027\u202f\u2065\u206a\u061b\u200d",
         "\u2027\u202f\u2065\u206a\u061b\u200d"},
        {"a cut separator is its bytes", "\xe2\x80", fffd + fffd},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(safe(c.text), c.written) << c.name;
    }
}

// Each character alone: an unsafe one becomes one U+FFFD, any other stays.
TEST(SafeText, EveryCodePointIsKeptOrReplacedWhole) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;  // no UTF-8 encodes a surrogate
        const std::string text = utf8_of(c);
        ASSERT_EQ(safe(text), is_unsafe(c) ? fffd : text) << std::hex << static_cast<std::uint32_t>(c);
    }
}

// Whatever the bytes, what is written is well-formed UTF-8 without an
// unsafe character: every pair of byte values between a lead that they may
// finish and a byte that may finish them.
TEST(SafeText, NothingUnsafeSurvivesAnyByte) {
    for (const char lead : {'a', '\xe2', '\xd8'}) {
        for (int first = 0; first < 256; ++first) {
            for (int second = 0; second < 256; ++second) {
                const std::string text{lead, static_cast<char>(first), static_cast<char>(second), '\xa9'};
                const std::string written = safe(text);
                ASSERT_TRUE(is_well_formed_utf8(written)) << first << " " << second;
                for (std::string_view rest = written; !rest.empty();) {
                    const std::size_t length = valid_sequence_length(rest);
                    ASSERT_FALSE(is_unsafe(decode_sequence(rest.substr(0, length)))) << first << " " << second;
                    rest.remove_prefix(length);
                }
            }
        }
    }
}

}  // namespace
}  // namespace sum64
