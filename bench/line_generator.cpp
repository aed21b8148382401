#include "bench/line_generator.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace sum64::bench {
namespace {

class Random {
public:
    unsigned below(unsigned bound) noexcept {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<unsigned>((state_ >> 32) % bound);
    }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15u;
};

void put_digits(std::string& out, unsigned count, Random& random) {
    out += static_cast<char>(count == 19 ? '1' + random.below(4) : '1' + random.below(9));
    for (unsigned i = 1; i < count; ++i) out += static_cast<char>('0' + random.below(10));
}

void put_token(std::string& out, LineKind kind, Random& random) {
    switch (kind) {
    case LineKind::short_tokens: out += '7'; return;
    case LineKind::long_tokens: put_digits(out, 19, random); return;
    case LineKind::mixed_tokens:
        if (random.below(4) == 0) out += random.below(2) ? '-' : '+';
        put_digits(out, 1 + random.below(19), random);
        return;
    case LineKind::wide_spaces: put_digits(out, 1 + random.below(19), random); return;
    }
}

void put_separator(std::string& out, LineKind kind, Random& random) {
    if (kind != LineKind::wide_spaces) {
        out += ' ';
        return;
    }
    static constexpr std::string_view separators[] = {"\u3000", "\u00A0", "\u2028", "\t"};
    out += separators[random.below(4)];
}

}  // namespace

std::optional<LineKind> line_kind_named(std::string_view name) {
    if (name == "long") return LineKind::long_tokens;
    if (name == "mixed") return LineKind::mixed_tokens;
    if (name == "short") return LineKind::short_tokens;
    if (name == "wide") return LineKind::wide_spaces;
    return std::nullopt;
}

GeneratedLine generate_line(LineKind kind, std::size_t size) {
    Random random;
    GeneratedLine line{{}, 0};
    line.bytes.reserve(size + 32);
    while (line.bytes.size() + 24 < size) {
        if (line.tokens > 0) put_separator(line.bytes, kind, random);
        put_token(line.bytes, kind, random);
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
