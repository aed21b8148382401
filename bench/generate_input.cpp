// Writes one generated input line to standard output and its number of
// tokens to standard error, for the whole-process benchmark.
//
//   generate_input mixed|wide|19-digit|one-digit SIZE
#include <cstdio>
#include <cstdlib>

#include "bench/line_generator.hpp"

int main(int argc, char** argv) {
    const auto kind = argc == 3 ? sum64::bench::line_kind_named(argv[1]) : std::nullopt;
    if (!kind) {
        std::fputs("usage: generate_input mixed|wide|19-digit|one-digit SIZE\n", stderr);
        return 2;
    }
    const auto line = sum64::bench::generate_line(*kind, std::strtoull(argv[2], nullptr, 10));
    std::fwrite(line.bytes.data(), 1, line.bytes.size(), stdout);
    std::fprintf(stderr, "%zu\n", line.tokens);
}
