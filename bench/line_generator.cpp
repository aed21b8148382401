#include "bench/line_generator.hpp"

#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

namespace sum64::bench {
namespace {

class Random {
public:
    std::uint64_t next() noexcept {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    unsigned below(unsigned bound) noexcept { return static_cast<unsigned>((next() >> 32) % bound); }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15u;
};

constexpr std::uint64_t smallest_19_digits = 1'000'000'000'000'000'000u;

// A uniform 19-digit value below `bound`.
void put_19_digits(std::string& out, std::uint64_t bound, Random& random) {
    const std::uint64_t value = smallest_19_digits + random.next() % (bound - smallest_19_digits);
    char digits[19];
    std::uint64_t rest = value;
    for (int at = 18; at >= 0; --at, rest /= 10) digits[at] = static_cast<char>('0' + rest % 10);
    out.append(digits, sizeof digits);
}

void put_digits(std::string& out, unsigned count, std::uint64_t bound, Random& random) {
    if (count == 19) {
        put_19_digits(out, bound, random);
        return;
    }
    out += static_cast<char>('1' + random.below(9));
    for (unsigned i = 1; i < count; ++i) out += static_cast<char>('0' + random.below(10));
}

void put_token(std::string& out, LineKind kind, std::size_t index, Random& random) {
    const std::uint64_t bound = index < 2 ? std::uint64_t{1} << 62 : std::uint64_t{1} << 63;
    switch (kind) {
    case LineKind::short_tokens: out += static_cast<char>('0' + random.below(10)); return;
    case LineKind::long_tokens: put_19_digits(out, bound, random); return;
    case LineKind::mixed_tokens:
    case LineKind::wide_spaces:
        if (random.below(8) == 0) out += '-';
        put_digits(out, 1 + random.below(19), bound, random);
        return;
    }
}

// Tab, space and the multi-byte white space, drawn alike but for the run
// U+2000..U+200A, which is drawn as one and then one of its eleven.
void put_white_space(std::string& out, Random& random) {
    static constexpr std::string_view others[] = {"\t",     " ",      "\xC2\x85", "\u00A0", "\u1680",
                                                  "\u2028", "\u2029", "\u202F",   "\u205F", "\u3000"};
    const unsigned pick = random.below(std::size(others) + 1);
    if (pick < std::size(others)) {
        out += others[pick];
        return;
    }
    // U+2000 + n in UTF-8: E2 80 80+n.
    out += "\xE2\x80";
    out += static_cast<char>(0x80 + random.below(11));
}

void put_separator(std::string& out, LineKind kind, Random& random) {
    if (kind != LineKind::wide_spaces) {
        out += ' ';
        return;
    }
    // Two runs in three are one character, the rest two or three.
    const unsigned draw = random.below(6);
    const unsigned count = draw < 4 ? 1 : draw == 4 ? 2 : 3;
    for (unsigned i = 0; i < count; ++i) put_white_space(out, random);
}

// The most bytes a token and its separators take.
std::size_t longest_pair(LineKind kind) {
    switch (kind) {
    case LineKind::short_tokens: return 2;
    case LineKind::long_tokens: return 20;
    case LineKind::mixed_tokens: return 21;
    case LineKind::wide_spaces: return 20 + 3 * 3;
    }
    return 0;
}

}  // namespace

std::optional<LineKind> line_kind_named(std::string_view name) {
    if (name == "mixed") return LineKind::mixed_tokens;
    if (name == "wide") return LineKind::wide_spaces;
    if (name == "19-digit") return LineKind::long_tokens;
    if (name == "one-digit") return LineKind::short_tokens;
    return std::nullopt;
}

GeneratedLine generate_line(LineKind kind, std::size_t size) {
    Random random;
    GeneratedLine line{{}, 0};
    line.bytes.reserve(size + 1);
    const std::size_t pair = longest_pair(kind);
    while (line.bytes.size() + pair <= size) {
        put_token(line.bytes, kind, line.tokens, random);
        put_separator(line.bytes, kind, random);
        ++line.tokens;
    }
    line.bytes += '\n';
    return line;
}

std::vector<std::string_view> token_views(std::string_view bytes) {
    const auto in_token = [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+'; };
    std::vector<std::string_view> views;
    for (std::size_t at = 0; at < bytes.size();) {
        if (!in_token(bytes[at])) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < bytes.size() && in_token(bytes[at])) ++at;
        views.push_back(bytes.substr(start, at - start));
    }
    return views;
}

}  // namespace sum64::bench
