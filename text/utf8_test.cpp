#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/reference/utf8_reference.hpp"

namespace sum64 {
namespace {

TEST(Utf8Check, Table) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"3 4\n", true},
        {"\xEF\xBB\xBF"
         "1",
         true},
        {std::string("\0", 1), true},
        {"\xC2\x80", true},
        {"\xDF\xBF", true},
        {"\xE0\xA0\x80", true},
        {"\xED\x9F\xBF", true},
        {"\xEE\x80\x80", true},
        {"\xF0\x90\x80\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xFF", false},
        {"\xC0\xAF", false},
        {"\xC1\xBF", false},
        {"\xE0\x9F\xBF", false},
        {"\xED\xA0\x80", false},
        {"\xED\xBF\xBF", false},
        {"\xF0\x8F\xBF\xBF", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},
        {"\xE3\x80", false},
        {"\xC2", false},
        {"\xC2\x41", false},
        {"\xF0\x90\x80", false},
    };
    for (const auto& [bytes, valid] : cases) EXPECT_EQ(is_well_formed_utf8(bytes), valid) << bytes;
}

TEST(Utf8Check, FaultsAtEveryOffsetOfTheAsciiFastPath) {
    for (std::size_t offset = 0; offset < 140; ++offset) {
        for (const std::string bad : {"\xFF", "\xE3\x80", "\xED\xA0\x80", "\xC0\x80"}) {
            std::string bytes(offset, 'a');
            bytes += bad;
            EXPECT_FALSE(is_well_formed_utf8(bytes)) << offset;
            EXPECT_FALSE(is_well_formed_utf8(bytes + std::string(20, 'b'))) << offset;
        }
        const std::string good = std::string(offset, 'a') + "\xE3\x80\x80" + std::string(offset, 'b');
        EXPECT_TRUE(is_well_formed_utf8(good)) << offset;
    }
}

TEST(Utf8Check, StressFileLineByLine) {
    std::ifstream file(SUM64_VECTORS_DIR "/UTF-8-test.txt", std::ios::binary);
    ASSERT_TRUE(file) << "missing test vectors";
    std::size_t lines = 0;
    std::size_t well_formed = 0;
    for (std::string line; std::getline(file, line);) {
        ++lines;
        const bool valid = is_well_formed_utf8(line);
        EXPECT_EQ(valid, reference::is_well_formed_utf8(line)) << "line " << lines;
        well_formed += valid;
    }
    EXPECT_EQ(lines, 300u);
    EXPECT_EQ(well_formed, 232u);
}

TEST(Utf8Check, EveryTwoByteSequenceAgreesWithTheReference) {
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            const char bytes[] = {static_cast<char>(first), static_cast<char>(second)};
            const std::string_view text(bytes, 2);
            ASSERT_EQ(is_well_formed_utf8(text), reference::is_well_formed_utf8(text)) << first << ' ' << second;
        }
    }
}

}  // namespace
}  // namespace sum64
