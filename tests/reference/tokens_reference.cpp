#include "tests/reference/tokens_reference.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "tests/reference/utf8_reference.hpp"

namespace sum64::reference {
namespace {

// The Unicode White_Space property, code point by code point.
constexpr std::array<char32_t, 25> white_space = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

struct CodePoint {
    char32_t value;
    std::size_t offset;
    std::size_t length;
};

std::vector<CodePoint> decode(std::string_view line) {
    std::vector<CodePoint> code_points;
    for (std::size_t offset = 0; offset < line.size();) {
        const auto lead = static_cast<unsigned char>(line[offset]);
        const std::size_t length = sequence_length(lead);
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            value = (value << 6) | (static_cast<unsigned char>(line[offset + i]) & 0x3F);
        }
        code_points.push_back({value, offset, length});
        offset += length;
    }
    return code_points;
}

}  // namespace

bool is_white_space(char32_t code_point) {
    return std::find(white_space.begin(), white_space.end(), code_point) != white_space.end();
}

std::vector<std::string_view> split_tokens(std::string_view line) {
    const std::vector<CodePoint> code_points = decode(line);
    const auto is_token_character = [](const CodePoint& c) { return !is_white_space(c.value); };

    // Trim: from the first to the last code point that is not white space.
    const auto first = std::find_if(code_points.begin(), code_points.end(), is_token_character);
    if (first == code_points.end()) return {};
    const auto last = std::find_if(code_points.rbegin(), code_points.rend(), is_token_character);
    const std::size_t trimmed_start = first->offset;
    const std::size_t trimmed_end = last->offset + last->length;

    // Cut at every white-space code point; drop the empty pieces.
    std::vector<std::string_view> tokens;
    std::size_t piece_start = trimmed_start;
    for (const CodePoint& c : code_points) {
        if (c.offset < trimmed_start || c.offset >= trimmed_end || !is_white_space(c.value)) continue;
        if (c.offset > piece_start) tokens.push_back(line.substr(piece_start, c.offset - piece_start));
        piece_start = c.offset + c.length;
    }
    if (trimmed_end > piece_start) tokens.push_back(line.substr(piece_start, trimmed_end - piece_start));
    return tokens;
}

std::string well_formed_part(std::string_view bytes) {
    std::string kept;
    for (std::size_t offset = 0; offset < bytes.size();) {
        const std::size_t length = sequence_length(static_cast<unsigned char>(bytes[offset]));
        if (length != 0 && is_well_formed_utf8(bytes.substr(offset, length))) {
            kept.append(bytes.substr(offset, length));
            offset += length;
        } else {
            ++offset;
        }
    }
    return kept;
}

}  // namespace sum64::reference
