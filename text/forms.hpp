// Layer text/.
// The forms of the vector kernels and the one choice among them: the form
// for every machine (text/baseline/), on x86-64 the form for AVX2, BMI and
// BMI2 (text/avx2/), and on 32-bit x86 the form for SSE2 (text/sse2/), each
// built from the same kernels in text/generic/. The choice is made once, at
// the first use, by what the machine runs and the build allows. The program
// calls each kernel through a header of its own: text/utf8_fault.hpp and
// text/token_values.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "text/integer_token.hpp"
#include "text/token_values.hpp"
#include "text/utf8_fault.hpp"

namespace sum64 {

struct TextForm {
    std::string_view name;
    Utf8FaultKernel has_utf8_fault;
    // walk_token_values in this form.
    std::size_t (*walk_token_values)(TokenWalk& walk, std::string_view text, bool ended, Numbers& numbers);
    // Bit i for byte block[i] of a 64-byte block: white space or not; bytes
    // at or past `end` count as white space. The blocks of a line are taken
    // in order: `carried` holds the bits of this block that belong to a
    // code point begun in the block before, 0 for the first, and is left
    // holding those of the next.
    std::uint64_t (*white_space_bits)(const char* block, const char* end, std::uint64_t& carried) noexcept;
};

// The form that the program runs.
const TextForm& active_form() noexcept;

// Every form that this machine runs and the build allows, the one for every
// machine first, so that each can be held against the others; the active
// form is the last.
std::span<const TextForm* const> available_forms() noexcept;

// The walk of a whole line at once in `form`, for the tests and benchmarks
// that hold the forms against each other: the line as one piece.
[[nodiscard]] inline std::expected<void, IntegerParseError> append_token_values(const TextForm& form,
                                                                                std::string_view line,
                                                                                Numbers& numbers) {
    TokenWalk walk;
    (void)form.walk_token_values(walk, line, true, numbers);
    if (walk.failure) return std::unexpected(*walk.failure);
    return {};
}

}  // namespace sum64
