// The run's walk over the line: every token split, converted and kept, in
// the form the run takes and in the form for every machine. The numbers
// keep their storage from one pass to the next, so the passes measure the
// work, not fresh memory.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/line_generator.hpp"
#include "text/forms.hpp"

namespace sum64::bench {
namespace {

constexpr std::size_t line_size = 1 << 20;

void walk_of(benchmark::State& state, const TextForm& form, LineKind kind) {
    const auto line = generate_line(kind, line_size);
    Numbers numbers;
    for (auto _ : state) {
        numbers.truncate(0);
        if (!append_token_values(form, line.bytes, numbers)) state.SkipWithError("a generated token did not convert");
        benchmark::DoNotOptimize(numbers.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.bytes.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * line.tokens));
}

void append_token_values_of(benchmark::State& state, LineKind kind) { walk_of(state, active_form(), kind); }

void walk_on_any_machine_of(benchmark::State& state, LineKind kind) { walk_of(state, *available_forms()[0], kind); }

BENCHMARK_CAPTURE(append_token_values_of, long_tokens, LineKind::long_tokens);
BENCHMARK_CAPTURE(append_token_values_of, mixed_tokens, LineKind::mixed_tokens);
BENCHMARK_CAPTURE(append_token_values_of, short_tokens, LineKind::short_tokens);
BENCHMARK_CAPTURE(append_token_values_of, wide_spaces, LineKind::wide_spaces);
BENCHMARK_CAPTURE(walk_on_any_machine_of, long_tokens, LineKind::long_tokens);
BENCHMARK_CAPTURE(walk_on_any_machine_of, mixed_tokens, LineKind::mixed_tokens);
BENCHMARK_CAPTURE(walk_on_any_machine_of, short_tokens, LineKind::short_tokens);
BENCHMARK_CAPTURE(walk_on_any_machine_of, wide_spaces, LineKind::wide_spaces);

}  // namespace
}  // namespace sum64::bench
