#include "text/utf8_lanes.hpp"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The steps below are written once for lanes of 16 and of 32 bytes, and
// built for 32 only inside the AVX2 form, into which all are inlined: the
// calling convention for 32-byte vectors that GCC warns about is never
// used. Clang will not pass such vectors between steps that are not built
// for AVX2 themselves, so a clang build, which is only ever the fuzz build,
// has the form for every machine alone.
#if defined(__x86_64__) && !defined(__clang__)
#define SUM64_UTF8_WIDE_LANES
#include <immintrin.h>

#include "text/machine.hpp"
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace sum64 {
namespace {

// Sixteen bytes side by side; the compiler maps the operations on them to
// the machine's vector instructions, or to plain ones where it has none.
using Lanes = unsigned char __attribute__((vector_size(16)));
using SignedLanes = signed char __attribute__((vector_size(16)));

template <class L>
struct SignedOf;
template <>
struct SignedOf<Lanes> {
    using type = SignedLanes;
};

// Text is checked a block at a time, so that ASCII is skipped in long
// strides and the rare leads are looked for once a block.
constexpr std::ptrdiff_t block_bytes = 64;
static_assert(utf8_lanes_from == block_bytes);

template <class L>
L load(const unsigned char* p) noexcept {
    L lanes;
    std::memcpy(&lanes, p, sizeof lanes);
    return lanes;
}

template <class L>
L all(unsigned char byte) noexcept {
    return L{} + byte;
}

// The all-ones lanes of a comparison, as bytes.
template <class L, typename Comparison>
L where(const Comparison& comparison) noexcept {
    return reinterpret_cast<L>(comparison);
}

bool any(Lanes lanes) noexcept {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// a - b in each lane, or 0 where b is larger: not zero exactly where a > b.
Lanes excess(Lanes a, Lanes b) noexcept {
#if defined(__SSE2__)
    // The compiler's own form of this takes three instructions where the
    // machine has one.
    return reinterpret_cast<Lanes>(_mm_subs_epu8(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
#else
    return a - (a < b ? a : b);
#endif
}

#if defined(SUM64_UTF8_WIDE_LANES)
using WideLanes = unsigned char __attribute__((vector_size(32)));

template <>
struct SignedOf<WideLanes> {
    using type = signed char __attribute__((vector_size(32)));
};

[[gnu::target("avx2,bmi,bmi2")]] bool any(WideLanes lanes) noexcept {
    const auto bits = reinterpret_cast<__m256i>(lanes);
    return !_mm256_testz_si256(bits, bits);
}

[[gnu::target("avx2,bmi,bmi2")]] WideLanes excess(WideLanes a, WideLanes b) noexcept {
    return reinterpret_cast<WideLanes>(_mm256_subs_epu8(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b)));
}

[[gnu::noinline, gnu::target("avx2,bmi,bmi2"), gnu::flatten]] WideLanes block_out_of_range(const unsigned char* at,
                                                                                            WideLanes) noexcept;
#endif

// Every lane's verdict is drawn from its byte and the three bytes before
// it, loaded again at offsets -1, -2 and -3: no state runs from lane to lane
// or from chunk to chunk, and a sequence cut short at the end shows in no
// lane. The bytes before `at` must be readable.

// Not zero where a continuation byte (80..BF) stands where none is due, or
// the other way round. One is due exactly where a lead less than four bytes
// back reaches: C0..FF one back, E0..FF two back, F0..FF three back.
template <class L>
L misplaced(const unsigned char* at) noexcept {
    const L continuation = where<L>(reinterpret_cast<typename SignedOf<L>::type>(load<L>(at)) < -64);
    const L due = excess(load<L>(at - 1), all<L>(0xBF)) | excess(load<L>(at - 2), all<L>(0xDF)) |
                  excess(load<L>(at - 3), all<L>(0xEF));
    return where<L>(continuation == where<L>(due == 0));
}

// Not zero for the bytes that are wrong wherever they stand: C0 and C1 open
// only overlong forms, F5..FF open nothing.
template <class L>
L never_right(const L& bytes) noexcept {
    return where<L>((bytes & 0xFE) == 0xC0) | excess(bytes, all<L>(0xF4));
}

// Not zero where the byte before is never right, or where the byte is a
// second byte that its lead rules out: after E0 and F0 the smallest make
// overlong forms (below A0 and 90), after ED and F4 the largest make
// surrogates or pass U+10FFFF (above 9F and 8F).
template <class L>
L out_of_range(const unsigned char* at) noexcept {
    const L byte = load<L>(at);
    const L before = load<L>(at - 1);
    // Bit 4 sets F0 and F4 apart from E0 and ED.
    const L four_byte = before & 0x10;
    const L too_low = where<L>((before & 0xEF) == 0xE0) & excess(0xA0 - four_byte, byte);
    const L too_high = where<L>((before == 0xED) | (before == 0xF4)) & excess(byte, 0x9F - four_byte);
    return never_right(before) | too_low | too_high;
}

// Not zero where out_of_range may find a fault: after C0, C1, E0, ED or
// F0..FF. Most text has none of these, so most blocks skip out_of_range.
template <class L>
L after_rare_byte(const unsigned char* at) noexcept {
    const L before = load<L>(at - 1);
    return where<L>((before == 0xE0) | (before == 0xED) | ((before & 0xFE) == 0xC0)) | excess(before, all<L>(0xEF));
}

// Out of the loop, which then keeps its registers to itself.
[[gnu::noinline, gnu::flatten]] Lanes block_out_of_range(const unsigned char* at, Lanes) noexcept {
    return out_of_range<Lanes>(at) | out_of_range<Lanes>(at + 16) | out_of_range<Lanes>(at + 32) |
           out_of_range<Lanes>(at + 48);
}

// ASCII holds no fault of its own, so whole blocks of it are passed over.
template <class L>
bool is_ascii_block(const unsigned char* at) noexcept {
    L bytes = load<L>(at);
    for (std::ptrdiff_t chunk = sizeof(L); chunk < block_bytes; chunk += sizeof(L)) bytes |= load<L>(at + chunk);
    return !any(bytes & 0x80);
}

// For an ASCII byte at `at`, the one fault it can show: a character begun
// before it and left open, or the byte just before it never right.
bool open_before(const unsigned char* at) noexcept { return at[-1] >= 0xC0 || at[-2] >= 0xE0 || at[-3] >= 0xF0; }

template <class L>
struct Findings {
    L faults{};
    bool open_before_ascii = false;
    // Only a block after one beyond ASCII can have a character left open
    // before it; the bytes before the first block stand for ASCII.
    bool after_ascii = true;
};

template <class L>
void check_block(const unsigned char* at, Findings<L>& found) noexcept {
    if (is_ascii_block<L>(at)) {
        if (!found.after_ascii) found.open_before_ascii |= open_before(at);
        found.after_ascii = true;
        return;
    }
    found.after_ascii = false;
    L rare{};
    for (std::ptrdiff_t chunk = 0; chunk < block_bytes; chunk += sizeof(L)) {
        found.faults |= misplaced<L>(at + chunk);
        rare |= after_rare_byte<L>(at + chunk);
    }
    if (any(rare)) found.faults |= block_out_of_range(at, L{});
}

template <class L>
bool has_fault(const unsigned char* begin, const unsigned char* end) noexcept {
    constexpr std::ptrdiff_t chunk_bytes = sizeof(L);
    Findings<L> found;
    // The bytes before `begin` are not ours to read, and whatever they were
    // they closed their characters: three ASCII bytes stand in for them.
    unsigned char first[3 + block_bytes] = {};
    std::memcpy(first + 3, begin, block_bytes);
    check_block(first + 3, found);
    const unsigned char* at = begin + block_bytes;
    for (; end - at >= block_bytes; at += block_bytes) check_block(at, found);
    for (; end - at > chunk_bytes; at += chunk_bytes) found.faults |= misplaced<L>(at) | out_of_range<L>(at);
    // The last chunk ends at the end, over bytes checked already, and judges
    // the last byte as a byte before the next one would have.
    const unsigned char* const last = end - chunk_bytes;
    found.faults |= misplaced<L>(last) | out_of_range<L>(last) | never_right(load<L>(last));
    return found.open_before_ascii || any(found.faults);
}

// Every function above is inlined into each form, so each is built for its
// machine as a whole.
[[gnu::flatten]] bool has_utf8_fault_on_any_machine(const unsigned char* begin, const unsigned char* end) noexcept {
    return has_fault<Lanes>(begin, end);
}

#if defined(SUM64_UTF8_WIDE_LANES)
[[gnu::noinline, gnu::target("avx2,bmi,bmi2"), gnu::flatten]] WideLanes block_out_of_range(const unsigned char* at,
                                                                                            WideLanes) noexcept {
    return out_of_range<WideLanes>(at) | out_of_range<WideLanes>(at + 32);
}

[[gnu::target("avx2,bmi,bmi2"), gnu::flatten]] bool has_utf8_fault_with_avx2(const unsigned char* begin,
                                                                             const unsigned char* end) noexcept {
    return has_fault<WideLanes>(begin, end);
}

constexpr Utf8FaultCheck forms[] = {has_utf8_fault_on_any_machine, has_utf8_fault_with_avx2};
std::size_t forms_run() noexcept { return machine_has_avx2() ? 2 : 1; }
#else
constexpr Utf8FaultCheck forms[] = {has_utf8_fault_on_any_machine};
std::size_t forms_run() noexcept { return 1; }
#endif

}  // namespace

bool has_utf8_fault(const unsigned char* begin, const unsigned char* end) noexcept {
    return forms[forms_run() - 1](begin, end);
}

std::span<const Utf8FaultCheck> utf8_fault_checks() noexcept { return std::span(forms, forms_run()); }

}  // namespace sum64
