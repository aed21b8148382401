// The plain loop: every token of split_tokens converted and kept one by
// one, the work that the run's walk over the line does at once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "bench/line_generator.hpp"
#include "text/integer_token.hpp"
#include "text/tokens.hpp"

namespace sum64::bench {
namespace {

constexpr std::size_t line_size = 1 << 20;

void split_parse_keep(benchmark::State& state, LineKind kind) {
    const auto line = generate_line(kind, line_size);
    for (auto _ : state) {
        std::vector<std::int64_t> numbers;
        for (const std::string_view token : split_tokens(line.bytes)) {
            const auto value = parse_integer_token(token);
            if (!value) state.SkipWithError("a generated token did not parse");
            numbers.push_back(*value);
        }
        benchmark::DoNotOptimize(numbers.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.bytes.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * line.tokens));
}

BENCHMARK_CAPTURE(split_parse_keep, long_tokens, LineKind::long_tokens);
BENCHMARK_CAPTURE(split_parse_keep, mixed_tokens, LineKind::mixed_tokens);
BENCHMARK_CAPTURE(split_parse_keep, short_tokens, LineKind::short_tokens);
BENCHMARK_CAPTURE(split_parse_keep, wide_spaces, LineKind::wide_spaces);

}  // namespace
}  // namespace sum64::bench
