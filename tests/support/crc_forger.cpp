#include "tests/support/crc_forger.hpp"

#include <array>
#include <utility>

namespace sum64::test_support {
namespace {

constexpr auto crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        table[byte] = crc;
    }
    return table;
}();

// The register, neither inverted at the start nor at the end.
std::uint32_t add_bytes(std::uint32_t state, std::string_view bytes) {
    for (const char byte : bytes) state = (state >> 8) ^ crc_table[(state ^ static_cast<unsigned char>(byte)) & 0xFF];
    return state;
}

std::uint32_t add_word(std::uint32_t state, std::uint32_t word) {
    const char bytes[] = {static_cast<char>(word), static_cast<char>(word >> 8), static_cast<char>(word >> 16),
                          static_cast<char>(word >> 24)};
    return add_bytes(state, {bytes, 4});
}

}  // namespace

std::uint32_t crc32_of(std::string_view bytes) { return ~add_bytes(0xFFFFFFFFu, bytes); }

// Four more bytes change the register linearly over GF(2): the register
// after them is A·word ⊕ (the register after four zero bytes). So the word
// solves A·word = wanted ⊕ that, by elimination over the 32 columns of A.
std::string with_crc(std::string bytes, std::uint32_t wanted) {
    const std::uint32_t state = add_bytes(0xFFFFFFFFu, bytes);
    const std::uint32_t base = add_word(state, 0);
    // Each row: the bits of A's row in the low 32 bits, the right side in bit 32.
    std::array<std::uint64_t, 32> rows{};
    for (int bit = 0; bit < 32; ++bit) {
        const std::uint32_t column = add_word(state, 1u << bit) ^ base;
        for (int row = 0; row < 32; ++row) rows[row] |= std::uint64_t{(column >> row) & 1} << bit;
    }
    const std::uint32_t right = ~wanted ^ base;
    for (int row = 0; row < 32; ++row) rows[row] |= std::uint64_t{(right >> row) & 1} << 32;
    for (int bit = 0; bit < 32; ++bit) {
        int pivot = bit;
        while (pivot < 32 && ((rows[pivot] >> bit) & 1) == 0) ++pivot;
        // A is invertible for this polynomial: every column has a pivot.
        std::swap(rows[bit], rows[pivot]);
        for (int row = 0; row < 32; ++row) {
            if (row != bit && ((rows[row] >> bit) & 1) != 0) rows[row] ^= rows[bit];
        }
    }
    std::uint32_t word = 0;
    for (int bit = 0; bit < 32; ++bit) word |= static_cast<std::uint32_t>((rows[bit] >> 32) & 1) << bit;
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(word >> shift));
    return bytes;
}

}  // namespace sum64::test_support
