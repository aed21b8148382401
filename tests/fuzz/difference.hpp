// How a fuzz target reports a difference: the input is shown by libFuzzer,
// the difference here, and the abort makes libFuzzer keep the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace sum64::fuzz {

inline void require(bool agrees, std::string_view what) {
    if (agrees) return;
    std::fprintf(stderr, "difference: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace sum64::fuzz
