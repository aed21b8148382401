// Layer text/.
// The form of the kernels for x86-64 machines with AVX2, BMI and BMI2: the
// generic kernels over thirty-two-byte lanes, all of them built for that
// target, which only runs once the machine has said it has it.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string_view>

#include "text/digit_words.hpp"
#include "text/forms.hpp"
#include "text/integer_token.hpp"
#include "text/lanes/bytes32.hpp"
#include "text/token_values.hpp"
#include "text/white_space_bits.hpp"

#include "text/avx2/begin.hpp"

namespace sum64::avx2 {

using namespace lanes32;

// Each kernel uses those before it.
// clang-format off
#include "text/generic/white_space_bits.hpp"
#include "text/generic/utf8_fault.hpp"
#include "text/generic/utf8_nibbles.hpp"
#include "text/generic/token_values_walk.hpp"
// clang-format on

[[gnu::flatten]] bool has_utf8_fault(const unsigned char* begin, const unsigned char* end) noexcept {
    return has_utf8_fault_by<Utf8Nibbles>(begin, end);
}

std::uint64_t block_white_space_bits(const char* block, const char* end, std::uint64_t& carried) noexcept {
    return white_space_bits(block, end, carried);
}

}  // namespace sum64::avx2

#include "text/avx2/end.hpp"

namespace sum64 {

extern const TextForm avx2_form;
constinit const TextForm avx2_form = {"avx2", avx2::has_utf8_fault, avx2::walk_line_piece,
                                      avx2::block_white_space_bits};

}  // namespace sum64
#endif
