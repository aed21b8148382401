// Layer text/.
// The forms of the vector kernels and the one choice among them: the form
// for every machine (text/baseline/), and on x86-64 the form for AVX2, BMI
// and BMI2 (text/avx2/), each built from the same kernels in
// text/generic/. The choice is made once, at the first use, by what the
// machine runs and the build allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "text/integer_token.hpp"
#include "text/token_values.hpp"

namespace sum64 {

// The fewest bytes that has_utf8_fault takes.
inline constexpr std::ptrdiff_t utf8_lanes_from = 64;

struct TextForm {
    std::string_view name;
    // Whether the bytes from `begin` to `end`, at least utf8_lanes_from of
    // them, a character starting at `begin`, break RFC 3629 anywhere. A
    // sequence cut short at the end is no fault: the next bytes may
    // complete it.
    bool (*has_utf8_fault)(const unsigned char* begin, const unsigned char* end) noexcept;
    // append_token_values in this form.
    std::expected<void, IntegerParseError> (*append_token_values)(std::string_view line, Numbers& numbers);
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

}  // namespace sum64
