// Layer text/.
// The form of the kernels for 32-bit x86 machines with SSE2: the generic
// kernels over sixteen-byte lanes with the SSE2 steps, all of them built for
// that target, which only runs once the machine has said it has it. The
// baseline of 32-bit x86 promises no SSE2, so the form for every machine
// does without it there; on x86-64 that form has SSE2 already.
#if defined(__i386__)
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string_view>

#include "text/digit_words.hpp"
#include "text/forms.hpp"
#include "text/integer_token.hpp"
#include "text/lanes/bytes16_sse2.hpp"
#include "text/token_values.hpp"
#include "text/white_space_bits.hpp"

#include "text/sse2/begin.hpp"

namespace sum64::sse2 {

using namespace lanes16_sse2;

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

}  // namespace sum64::sse2

#include "text/sse2/end.hpp"

namespace sum64 {

extern const TextForm sse2_form;
constinit const TextForm sse2_form = {"sse2", sse2::has_utf8_fault, sse2::walk_line_piece,
                                      sse2::block_white_space_bits};

}  // namespace sum64
#endif
