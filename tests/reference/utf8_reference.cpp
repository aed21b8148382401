#include "tests/reference/utf8_reference.hpp"

#include <array>
#include <optional>

namespace sum64::reference {
namespace {

// One row of the grammar: the lead bytes it covers, the range of the byte
// after the lead, and the sequence's length. Later bytes are always 80..BF.
struct Row {
    unsigned char lead_low, lead_high;
    unsigned char second_low, second_high;
    std::size_t length;
};

constexpr std::array<Row, 9> grammar = {{
    {0x00, 0x7F, 0x00, 0x00, 1},  // UTF8-1
    {0xC2, 0xDF, 0x80, 0xBF, 2},  // UTF8-2
    {0xE0, 0xE0, 0xA0, 0xBF, 3},  // UTF8-3
    {0xE1, 0xEC, 0x80, 0xBF, 3},
    {0xED, 0xED, 0x80, 0x9F, 3},
    {0xEE, 0xEF, 0x80, 0xBF, 3},
    {0xF0, 0xF0, 0x90, 0xBF, 4},  // UTF8-4
    {0xF1, 0xF3, 0x80, 0xBF, 4},
    {0xF4, 0xF4, 0x80, 0x8F, 4},
}};

const Row* row_of(unsigned char lead) {
    for (const Row& row : grammar) {
        if (lead >= row.lead_low && lead <= row.lead_high) return &row;
    }
    return nullptr;
}

}  // namespace

std::size_t sequence_length(unsigned char lead) {
    const Row* row = row_of(lead);
    return row != nullptr ? row->length : 0;
}

namespace {

// The bytes still due in the last sequence, or nothing when the bytes break
// the grammar before their end.
std::optional<std::size_t> bytes_due_after(std::string_view bytes) {
    std::size_t due = 0;  // bytes still due in the current sequence
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (due == 0) {
            const Row* row = row_of(byte);
            if (row == nullptr) return std::nullopt;
            due = row->length - 1;
            low = row->second_low;
            high = row->second_high;
        } else {
            if (byte < low || byte > high) return std::nullopt;
            --due;
            low = 0x80;
            high = 0xBF;
        }
    }
    return due;
}

}  // namespace

bool is_well_formed_utf8(std::string_view bytes) { return bytes_due_after(bytes) == 0; }

std::optional<Sequence> sequence_at(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    const std::size_t length = sequence_length(static_cast<unsigned char>(bytes[0]));
    if (length == 0 || length > bytes.size() || !is_well_formed_utf8(bytes.substr(0, length))) return std::nullopt;
    // The lead's bits below its marker, then six bits from each byte after it.
    const unsigned lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t point = static_cast<unsigned char>(bytes[0]) & lead_bits[length];
    for (std::size_t i = 1; i < length; ++i) point = (point << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    return Sequence{point, length};
}

bool is_well_formed_utf8_start(std::string_view bytes) { return bytes_due_after(bytes).has_value(); }

std::string utf8_of(char32_t point) {
    std::string bytes;
    if (point < 0x80) {
        bytes += static_cast<char>(point);
    } else if (point < 0x800) {
        bytes += static_cast<char>(0xC0 | (point >> 6));
        bytes += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        bytes += static_cast<char>(0xE0 | (point >> 12));
        bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (point >> 18));
        bytes += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (point & 0x3F));
    }
    return bytes;
}

}  // namespace sum64::reference
