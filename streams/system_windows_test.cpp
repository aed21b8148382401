// What of the Windows back end no run of the program reaches: the fallback
// text of an error code the system has no message for, and the strictness
// of the UTF-16 and UTF-8 conversions.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "streams/stream_error.hpp"
#include "streams/system.hpp"

namespace sum64 {
namespace {

TEST(WindowsSystem, UnknownCodeHasTheFallbackText) {
    // Once with the bit that sends the look-up to ntdll first: that bit is
    // cleared in the text.
    for (const OsErrorCode code : {32767, 0x10000000 | 32767}) {
        const std::string text = system_error_text(platform_system(), code);
        EXPECT_TRUE(text.starts_with("OS Error 32767 (FormatMessageW() returned error ") && text.ends_with(")"))
            << "code " << code << ": " << text;
    }
}

TEST(WindowsSystem, ConversionsRefuseWhatIsNotWellFormed) {
    System& system = platform_system();
    char bytes[16];
    for (const std::u16string& units : {std::u16string(u"\xDC00"
                                                       u"a"),
                                        std::u16string(u"a\xD800"), std::u16string(u"\xDE00\xD83D")}) {
        EXPECT_EQ(system.utf16_to_utf8(units, bytes), 0u);
    }
    const std::size_t face = system.utf16_to_utf8(std::u16string(u"\xD83D\xDE00"), bytes);
    EXPECT_EQ(std::string_view(bytes, face), "\xF0\x9F\x98\x80");

    char16_t units[16];
    for (const std::string_view bad : {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE8\xAF"}) {
        EXPECT_EQ(system.utf8_to_utf16(bad, units), 0u) << bad.size() << " bytes";
    }
}

}  // namespace
}  // namespace sum64
