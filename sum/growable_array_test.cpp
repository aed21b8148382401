#include "sum/growable_array.hpp"

#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
}  // namespace sum64
