#include "text/tokens.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sum64 {
namespace {

std::vector<std::string> tokens_of(std::string_view line) {
    std::vector<std::string> tokens;
    for (const std::string_view token : split_tokens(line)) tokens.emplace_back(token);
    return tokens;
}

struct SplitCase {
    std::string line;
    std::vector<std::string> tokens;
};

TEST(SplitTokens, CutsAtEveryWhiteSpaceCodePoint) {
    const std::vector<SplitCase> cases = {
        {"3 4\n", {"3", "4"}},
        {"3 4\r\n", {"3", "4"}},
        {"\xE3\x80\x80"
         "12\xC2\xA0"
         "34\t56 \r\n",
         {"12", "34", "56"}},
        {"1\xC2\x85"
         "2\xE2\x80\xA8"
         "3\xE2\x81\x9F"
         "4",
         {"1", "2", "3", "4"}},
        {"1\xE1\x9A\x80"
         "2\xE2\x80\x80"
         "3\xE2\x80\x8A"
         "4\xE2\x80\xA9"
         "5\xE2\x80\xAF"
         "6",
         {"1", "2", "3", "4", "5", "6"}},
        {"1\x0B"
         "2\x0C"
         "3",
         {"1", "2", "3"}},
        {"1   \t\t2", {"1", "2"}},
        {"", {}},
        {"\n", {}},
        {" \t\xE3\x80\x80\r\n", {}},
        {"x", {"x"}},
    };
    for (const auto& [line, tokens] : cases) EXPECT_EQ(tokens_of(line), tokens) << line;
}

TEST(SplitTokens, LookAlikesStayInsideTokens) {
    const std::vector<SplitCase> cases = {
        {"1\xE2\x80\x8B"
         "2",
         {"1\xE2\x80\x8B"
          "2"}},  // U+200B
        {"\xEF\xBB\xBF"
         "1 2",
         {"\xEF\xBB\xBF"
          "1",
          "2"}},  // U+FEFF
        {"1\xE1\xA0\x8E"
         "2",
         {"1\xE1\xA0\x8E"
          "2"}},  // U+180E
        {"1\xE2\x81\xA0"
         "2",
         {"1\xE2\x81\xA0"
          "2"}},  // U+2060
        {"1\x1C"
         "2\x1F"
         "3",
         {"1\x1C"
          "2\x1F"
          "3"}},
        {"1\xC2\x84"
         "2\xC2\xA1"
         "3",
         {"1\xC2\x84"
          "2\xC2\xA1"
          "3"}},
        {"\xE2\x80\x8B", {"\xE2\x80\x8B"}},
    };
    for (const auto& [line, tokens] : cases) EXPECT_EQ(tokens_of(line), tokens) << line;
}

TEST(SplitTokens, TokensAreViewsIntoTheLine) {
    const std::string line =
        "  12345678901234567890 ab\xE3\x80\x80"
        "c";
    std::vector<std::string_view> views;
    for (const std::string_view token : split_tokens(line)) views.push_back(token);
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0].data(), line.data() + 2);
    EXPECT_EQ(views[1], "ab");
    EXPECT_EQ(views[2].data(), line.data() + line.size() - 1);
}

TEST(SplitTokens, LongRunsAcrossWordBoundaries) {
    // Token and white-space boundaries at every offset of an eight-byte word.
    for (std::size_t lead = 0; lead < 17; ++lead) {
        for (const std::string separator : {" ", "\xC2\xA0", "\xE3\x80\x80"}) {
            const std::string first(lead + 1, '7');
            const std::string second = "\xCE\xB1" + std::string(lead, '9');
            const std::string line = std::string(lead, ' ') + first + separator + second + separator;
            EXPECT_EQ(tokens_of(line), (std::vector<std::string>{first, second})) << lead;
        }
    }
}

}  // namespace
}  // namespace sum64
