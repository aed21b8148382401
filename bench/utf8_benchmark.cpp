// The UTF-8 check on realistic byte mixes, over a whole line and over one
// refill's worth of bytes.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "bench/line_generator.hpp"
#include "text/utf8.hpp"

namespace sum64::bench {
namespace {

constexpr std::size_t refill_size = 12288;

std::string repeated(std::string_view text, std::size_t size) {
    std::string bytes;
    while (bytes.size() < size) bytes += text;
    return bytes;
}

void check(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) benchmark::DoNotOptimize(is_well_formed_utf8(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void check_line(benchmark::State& state, LineKind kind, std::size_t size) {
    check(state, generate_line(kind, size).bytes);
}

// Latin with accents and Cyrillic (two bytes), Chinese (three bytes), Hindi
// and Korean (three bytes, with the leads E0 and ED that restrict their
// second byte) and symbols beyond U+FFFF (four bytes) among ASCII.
void check_text(benchmark::State& state, std::string_view text, std::size_t size) {
    check(state, repeated(text, size));
}

constexpr std::string_view latin = "Grüße aus Köln, déjà vu: 12 + 34 = 46; naïve café. ";
constexpr std::string_view cyrillic = "Введите целое число и нажмите ввод: 12 + 34 = 46. ";
constexpr std::string_view chinese = "请输入有效整数，然后按回车键。合计是四十六。";
constexpr std::string_view hindi = "एक मान्य पूर्णांक दर्ज करें, फिर एंटर दबाएँ। ";
constexpr std::string_view korean = "유효한 정수를 입력한 다음 엔터 키를 누르세요. 합계는 46입니다. ";
constexpr std::string_view symbols = "sum 𝟙𝟚 = 𝟛 😀 ok 🙂 ";

BENCHMARK_CAPTURE(check_line, long_tokens_refill, LineKind::long_tokens, refill_size);
BENCHMARK_CAPTURE(check_line, long_tokens_1MiB, LineKind::long_tokens, 1 << 20);
BENCHMARK_CAPTURE(check_line, wide_spaces_refill, LineKind::wide_spaces, refill_size);
BENCHMARK_CAPTURE(check_line, wide_spaces_1MiB, LineKind::wide_spaces, 1 << 20);
BENCHMARK_CAPTURE(check_text, latin_refill, latin, refill_size);
BENCHMARK_CAPTURE(check_text, cyrillic_refill, cyrillic, refill_size);
BENCHMARK_CAPTURE(check_text, chinese_refill, chinese, refill_size);
BENCHMARK_CAPTURE(check_text, hindi_refill, hindi, refill_size);
BENCHMARK_CAPTURE(check_text, korean_refill, korean, refill_size);
BENCHMARK_CAPTURE(check_text, symbols_refill, symbols, refill_size);

}  // namespace
}  // namespace sum64::bench
