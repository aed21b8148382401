// is_white_space on the code points of realistic lines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/line_generator.hpp"
#include "text/white_space.hpp"

namespace sum64::bench {
namespace {

// The code points of the line, decoded without checks (the line is ours).
std::vector<char32_t> code_points_of(const std::string& bytes) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (bytes[i + k] & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

void is_white_space_on(benchmark::State& state, LineKind kind) {
    const auto points = code_points_of(generate_line(kind, 1 << 16).bytes);
    for (auto _ : state) {
        std::size_t count = 0;
        for (const char32_t point : points) count += is_white_space(point);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points.size()));
}

// Letters, digits and spaces of several scripts, the white space among them.
void is_white_space_on_prose(benchmark::State& state) {
    const std::u32string prose =
        U"Sum 12 and 34\u3000合計は四十六です\u00A0— π≈3.14159\u2028Ωμέγα 𝟘𝟙 \t\u1680\u205F\uFEFF end\r\n";
    std::vector<char32_t> points;
    while (points.size() < (1 << 16)) points.insert(points.end(), prose.begin(), prose.end());
    for (auto _ : state) {
        std::size_t count = 0;
        for (const char32_t point : points) count += is_white_space(point);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points.size()));
}

BENCHMARK_CAPTURE(is_white_space_on, short_tokens, LineKind::short_tokens);
BENCHMARK_CAPTURE(is_white_space_on, mixed_tokens, LineKind::mixed_tokens);
BENCHMARK_CAPTURE(is_white_space_on, wide_spaces, LineKind::wide_spaces);
BENCHMARK(is_white_space_on_prose);

}  // namespace
}  // namespace sum64::bench
