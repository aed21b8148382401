// parse_integer_token on the tokens of realistic lines, and on the longer
// and failing tokens that take the tested path.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "bench/line_generator.hpp"
#include "text/integer_token.hpp"

namespace sum64::bench {
namespace {

void parse_tokens(benchmark::State& state, const std::vector<std::string_view>& tokens) {
    for (auto _ : state) {
        std::int64_t total = 0;
        for (const std::string_view token : tokens) {
            const auto value = parse_integer_token(token);
            total += value ? *value : static_cast<std::int64_t>(value.error().kind);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tokens.size()));
}

void parse_tokens_of(benchmark::State& state, LineKind kind) {
    const auto line = generate_line(kind, 1 << 18);
    parse_tokens(state, token_views(line.bytes));
}

// Tokens of one shape, repeated: the tested path and the failures.
void parse_repeated(benchmark::State& state, std::string_view token) {
    parse_tokens(state, std::vector<std::string_view>(4096, token));
}

BENCHMARK_CAPTURE(parse_tokens_of, long_tokens, LineKind::long_tokens);
BENCHMARK_CAPTURE(parse_tokens_of, mixed_tokens, LineKind::mixed_tokens);
BENCHMARK_CAPTURE(parse_tokens_of, short_tokens, LineKind::short_tokens);
BENCHMARK_CAPTURE(parse_repeated, sixteen_digits, "1234567890123456");
BENCHMARK_CAPTURE(parse_repeated, largest, "9223372036854775807");
BENCHMARK_CAPTURE(parse_repeated, smallest, "-9223372036854775808");
BENCHMARK_CAPTURE(parse_repeated, leading_zeros, "00000000000000000009223372036854775807");
BENCHMARK_CAPTURE(parse_repeated, overflow, "99999999999999999999");
BENCHMARK_CAPTURE(parse_repeated, letter_late, "123456789012345678x");

}  // namespace
}  // namespace sum64::bench
