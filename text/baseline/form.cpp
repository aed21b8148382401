// Layer text/.
// The form of the kernels for every machine: the generic kernels over
// sixteen-byte lanes, built for the target of the whole program. Every
// x86-64 has SSE2, which the lanes then use; on other machines, 32-bit x86
// among them, the lanes are plain.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string_view>

#include "text/digit_words.hpp"
#include "text/forms.hpp"
#include "text/integer_token.hpp"
#include "text/lanes/bytes16.hpp"
#include "text/lanes/bytes16_sse2.hpp"
#include "text/token_values.hpp"
#include "text/white_space_bits.hpp"

namespace sum64::baseline {

#if defined(__x86_64__)
using namespace lanes16_sse2;
#else
using namespace lanes16;
#endif

// Each kernel uses those before it.
// clang-format off
#include "text/generic/white_space_bits.hpp"
#include "text/generic/utf8_fault.hpp"
#include "text/generic/token_values_walk.hpp"
// clang-format on

[[gnu::flatten]] bool has_utf8_fault(const unsigned char* begin, const unsigned char* end) noexcept {
    return has_utf8_fault_by<Utf8Ranges>(begin, end);
}

std::uint64_t block_white_space_bits(const char* block, const char* end, std::uint64_t& carried) noexcept {
    return white_space_bits(block, end, carried);
}

}  // namespace sum64::baseline

namespace sum64 {

extern const TextForm baseline_form;
constinit const TextForm baseline_form = {"baseline", baseline::has_utf8_fault, baseline::walk_line_piece,
                                          baseline::block_white_space_bits};

}  // namespace sum64
