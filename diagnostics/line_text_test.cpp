// Layer diagnostics/.
#include "diagnostics/line_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sum64 {
namespace {

const std::string fffd = "\xef\xbf\xbd";
const std::string indent = "             at ";

std::string written(LineText line) { return std::string(line.view_with_line_feed()); }

TEST(LineText, CutsAtItsCapacityBetweenCharactersAndEndsInALineFeed) {
    const struct {
        std::string_view name;
        std::string piece;
        std::string kept;
    } cases[] = {
        {"fits", "sum64::main", "sum64::main"},
        {"exactly the room", std::string(1023, 'a'), std::string(1023, 'a')},
        {"one byte over", std::string(1024, 'a'), std::string(1023, 'a')},
        {"a character across the end", std::string(1022, 'a') + "\u00e9", std::string(1022, 'a')},
        {"a character at the end", std::string(1021, 'a') + "\u00e9", std::string(1021, 'a') + "\u00e9"},
        {"a four-byte character across the end", std::string(1021, 'a') + "\U0001F600", std::string(1021, 'a')},
    };
    for (const auto& c : cases) {
        LineText line;
        line.add(c.piece);
        EXPECT_EQ(written(line), c.kept + "\n") << c.name;
    }
}

TEST(LineText, AddsNothingAfterACut) {
    LineText line;
    line.add(std::string(1020, 'a'));
    line.add("\u8bf7\u8bf7");
    line.add("b");
    EXPECT_EQ(written(line), std::string(1020, 'a') + "\u8bf7\n");
}

TEST(LineText, PositionLineKeepsItsLineNumberAndCutsTheFile) {
    const std::string line_number = ":4294967295";
    const std::size_t file_room = LineText::capacity - 1 - indent.size() - line_number.size();
    const struct {
        std::string_view name;
        std::string file;
        std::string shown;
    } cases[] = {
        {"short", "sum/main.cpp", "sum/main.cpp"},
        {"exactly the room", std::string(file_room, 'f'), std::string(file_room, 'f')},
        {"one byte over", std::string(file_room + 1, 'f'), std::string(file_room, 'f')},
        {"far over", std::string(100000, 'f'), std::string(file_room, 'f')},
        // Made safe first, then cut: a replacement is never split.
        {"a replacement across the end", std::string(file_room - 2, 'f') + "\n", std::string(file_room - 2, 'f')},
        {"a character across the end", std::string(file_room - 1, 'f') + "\u00e9", std::string(file_room - 1, 'f')},
        {"unsafe characters", "a\nb\u202e.cpp", "a" + fffd + "b" + fffd + ".cpp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written(position_line(c.file, 4294967295u)), indent + c.shown + line_number + "\n") << c.name;
    }
    EXPECT_EQ(written(position_line("", 7)), indent + ":7\n");
}

}  // namespace
}  // namespace sum64
