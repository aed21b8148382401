// The run's walk over the line: every token split, converted and kept. The
// numbers keep their storage from one pass to the next, so the passes
// measure the work, not fresh memory.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/line_generator.hpp"
#include "sum/token_values.hpp"

namespace sum64::bench {
namespace {

constexpr std::size_t line_size = 1 << 20;

void append_token_values_of(benchmark::State& state, LineKind kind) {
    const auto line = generate_line(kind, line_size);
    Numbers numbers;
    for (auto _ : state) {
        numbers.truncate(0);
        if (!append_token_values(line.bytes, numbers)) state.SkipWithError("a generated token did not convert");
        benchmark::DoNotOptimize(numbers.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.bytes.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * line.tokens));
}

BENCHMARK_CAPTURE(append_token_values_of, long_tokens, LineKind::long_tokens);
BENCHMARK_CAPTURE(append_token_values_of, mixed_tokens, LineKind::mixed_tokens);
BENCHMARK_CAPTURE(append_token_values_of, short_tokens, LineKind::short_tokens);
BENCHMARK_CAPTURE(append_token_values_of, wide_spaces, LineKind::wide_spaces);

}  // namespace
}  // namespace sum64::bench
