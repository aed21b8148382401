// Layer diagnostics/.
#include "diagnostics/safe_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "text/utf8.hpp"

namespace sum64 {
namespace {

std::string safe(std::string_view text) {
    std::string written;
    add_safe_text(text, [&](std::string_view piece) { written += piece; });
    return written;
}

const std::string fffd(replacement_character);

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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(safe(c.text), c.written) << c.name;
    }
}

// Whatever the bytes, what is written is well-formed UTF-8 without a
// control character: every pair of byte values inside a short text.
TEST(SafeText, NothingUnsafeSurvivesAnyByte) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const std::string text{'a', static_cast<char>(first), static_cast<char>(second), '\xa9'};
            const std::string written = safe(text);
            ASSERT_TRUE(is_well_formed_utf8(written)) << first << " " << second;
            for (std::size_t at = 0; at < written.size(); ++at) {
                const auto byte = static_cast<unsigned char>(written[at]);
                const bool c1 =
                    byte == 0xC2 && at + 1 < written.size() && static_cast<unsigned char>(written[at + 1]) < 0xA0;
                ASSERT_FALSE(byte < 0x20 || byte == 0x7F || c1) << first << " " << second << " at " << at;
            }
        }
    }
}

}  // namespace
}  // namespace sum64
