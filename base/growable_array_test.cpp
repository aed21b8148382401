#include "base/growable_array.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace sum64 {
namespace {

// Items written in place survive every growth after them, across the sizes
// at which blocks move from the heap to mappings of their own.
TEST(GrowableArray, ItemsWrittenInPlaceSurviveGrowth) {
    GrowableArray<std::int64_t> numbers;
    std::int64_t next = 0;
    for (const std::size_t count : {1u, 7u, 64u, 1000u, 300000u, 1u << 20}) {
        std::int64_t* spare = numbers.spare(count);
        for (std::size_t i = 0; i < count; ++i) spare[i] = next++;
        numbers.extend(count);
    }
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(next));
    for (std::size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], static_cast<std::int64_t>(i));
}

// The reader's way of filling a line: refills written in place, the bytes
// walked dropped from the front, and then more text, across blocks that are
// first in the heap, then mapped, then moved.
TEST(GrowableArray, TextSurvivesRefillsDropsAndLaterGrowth) {
    TextBuffer text;
    const auto byte_at = [](std::size_t index) { return static_cast<char>('a' + index % 23); };
    const auto fill = [&](std::size_t until) {
        while (text.size() < until) {
            char* const spare = text.spare(12288);
            const std::size_t count = std::min<std::size_t>(12288, until - text.size());
            for (std::size_t i = 0; i < count; ++i) spare[i] = byte_at(text.size() + i);
            text.extend(count);
        }
    };
    for (const std::size_t until :
         {std::size_t{100}, std::size_t{3} << 20, (std::size_t{3} << 20) + 5, std::size_t{9} << 20}) {
        fill(until);
        ASSERT_EQ(text.size(), until);
        for (std::size_t i = 0; i < text.size(); ++i) ASSERT_EQ(text[i], byte_at(i)) << until << " at " << i;
    }
    // Dropped from the front, the rest moves down whole, in a mapped block.
    text.erase(0, 23 * 1000);
    for (std::size_t i = 0; i < text.size(); ++i) ASSERT_EQ(text[i], byte_at(i)) << "after the drop, at " << i;
    fill(std::size_t{12} << 20);
    for (std::size_t i = 0; i < text.size(); ++i) ASSERT_EQ(text[i], byte_at(i)) << "after more, at " << i;
    text.truncate(7);
    text.append(std::span("!", 1));
    ASSERT_EQ(std::string_view(text.data(), text.size()), "abcdefg!");
}

TEST(GrowableArray, SpareRoomIsOnlyTakenInByExtend) {
    TextBuffer text;
    text.append(std::span("ab", 2));
    char* spare = text.spare(3);
    spare[0] = 'c';
    spare[1] = 'd';
    text.extend(1);
    ASSERT_EQ(std::string_view(text.data(), text.size()), "abc");
    text.truncate(1);
    ASSERT_EQ(std::string_view(text.data(), text.size()), "a");
}

// Erasing moves what follows down and leaves the rest as it was: at the
// front, in the middle, nothing, and all.
TEST(GrowableArray, EraseMovesTheRestDown) {
    struct Case {
        std::size_t from;
        std::size_t count;
        std::string_view left;
    };
    for (const Case& c :
         {Case{0, 3, "defgh"}, Case{2, 4, "abgh"}, Case{5, 0, "abcdefgh"}, Case{0, 8, ""}, Case{6, 2, "abcdef"}}) {
        TextBuffer text;
        text.append(std::span("abcdefgh", 8));
        text.erase(c.from, c.count);
        EXPECT_EQ(std::string_view(text.data(), text.size()), c.left) << c.from << " " << c.count;
    }
}

}  // namespace
}  // namespace sum64
