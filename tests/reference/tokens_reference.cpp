#include "tests/reference/tokens_reference.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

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
        const std::optional<Sequence> sequence = sequence_at(line.substr(offset));
        // A well-formed line has none of these; a byte of no sequence stands alone.
        const Sequence taken = sequence.value_or(Sequence{0xFFFD, 1});
        code_points.push_back({taken.code_point, offset, taken.length});
        offset += taken.length;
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
        if (const std::optional<Sequence> sequence = sequence_at(bytes.substr(offset))) {
            kept.append(bytes.substr(offset, sequence->length));
            offset += sequence->length;
        } else {
            ++offset;
        }
    }
    return kept;
}

}  // namespace sum64::reference
