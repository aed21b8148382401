#include "text/token_values.hpp"

#include <cstddef>
#include <span>
#include <type_traits>

#include "text/digit_words.hpp"
#include "text/white_space_bits.hpp"
#include "text/white_space_bits_avx2.hpp"

namespace sum64 {
namespace {

using namespace digit_words;

constexpr std::size_t most_plain_digits = 19;
constexpr std::size_t trailing_digits = 16;

// The bytes before a token's end that a conversion of it may read.
constexpr std::ptrdiff_t read_behind = 32;

// The most values written in place before the numbers take them in: the
// room asked for runs at most 8 KiB past what is written.
constexpr std::size_t spare_values = 1024;

// Whether the magnitude is at most 2^63 - 1. The one magnitude beyond it
// that is in range, 2^63 of "-9223372036854775808", goes the general way,
// where the parser has it exactly: the common test needs no sign.
bool in_range(std::uint64_t magnitude) noexcept { return static_cast<std::int64_t>(magnitude) >= 0; }

// The steps that each form of the walk is built with. `magnitude_of` takes
// the `count` (1 to 19) bytes that end at `stop`: their value, or false when
// one of them is not a digit or the value is beyond 2^63 - 1.
struct AnyMachine {
    static constexpr auto white_space_bits = sum64::white_space_bits;

    // The last sixteen digits at once; before them, up to three more, which
    // few tokens of a mixed list have. Sixteen digits stay below 10^16, so
    // only longer tokens can leave the range.
    [[gnu::always_inline]] static bool magnitude_of(const char* stop, std::size_t count,
                                                    std::uint64_t& magnitude) noexcept {
        if (!trailing_digits_value(stop, count, magnitude)) return false;
        if (count <= trailing_digits) return true;
        std::uint64_t head;
        if (!three_digits_value(stop - trailing_digits, count - trailing_digits, head)) return false;
        magnitude += head * (powers_of_ten[8] * powers_of_ten[8]);
        return in_range(magnitude);
    }
};

#if defined(__x86_64__)
struct Avx2Machine {
    static constexpr auto white_space_bits = white_space_bits_avx2;

    // All nineteen at once, and the range tested for every length: no
    // length has a branch of its own to guess wrong.
    [[gnu::target("avx2,bmi,bmi2")]] static bool magnitude_of(const char* stop, std::size_t count,
                                                               std::uint64_t& magnitude) noexcept {
        return digits_value_avx2(stop, count, magnitude) && in_range(magnitude);
    }
};
#endif

// The value of a token of an optional sign and up to 19 digits whose
// magnitude is at most 2^63 - 1, or false: every other token, and one that
// ends before `words_from` and so too near the line's start to be read in
// whole words, goes to parse_integer_token, which also gives the exact
// error. Only a token that ends in the line's first block or at its end can
// end there.
template <class Machine, bool near_start>
[[gnu::always_inline]] inline bool plain_value(const char* token, const char* stop, std::uintptr_t words_from,
                                               std::int64_t& value) noexcept {
    const auto length = static_cast<std::size_t>(stop - token);
    const char first = token[0];
    const bool negative = first == '-';
    const std::size_t sign_length = static_cast<std::size_t>(negative) | static_cast<std::size_t>(first == '+');
    const std::size_t count = length - sign_length;
    if (count - 1 >= most_plain_digits) return false;
    if (near_start && reinterpret_cast<std::uintptr_t>(stop) < words_from) return false;
    std::uint64_t magnitude;
    if (!Machine::magnitude_of(stop, count, magnitude)) return false;
    value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
    return true;
}

// Tokens are taken where they end. In each block, bit i of `starts` marks a
// token byte after white space and bit i of `stops` white space after a
// token byte; the k-th stop closes the k-th start, or the token left open
// by the blocks before. Built once for each machine, so that each build
// inlines its own steps.
template <class Machine>
[[gnu::always_inline]] inline std::expected<void, IntegerParseError> walk(std::string_view line, Numbers& numbers) {
    const char* block = line.data();
    const char* const end = block + line.size();
    const char* open = nullptr;  // the start of a token that runs past the block
    std::uint64_t last_was_token = 0;
    // Values go straight into the numbers' spare room, taken for many
    // blocks at once, while it has room for a whole block; otherwise each
    // block's values are staged and appended together, so that growth
    // happens at the same counts as with one append per token.
    std::int64_t staged[bytes_per_block];
    std::int64_t* values = staged;
    std::int64_t* value = values;
    std::int64_t* room_end = staged + bytes_per_block;
    IntegerParseError failure{};
    const std::uintptr_t words_from = reinterpret_cast<std::uintptr_t>(line.data()) + read_behind;
    // Forced inline: a call per token would cost more than its conversion.
    const auto take = [&](const char* start, const char* stop, auto near_start) __attribute__((always_inline)) {
        if (plain_value<Machine, near_start>(start, stop, words_from, *value)) [[likely]] {
            ++value;
            return true;
        }
        const auto parsed = parse_integer_token(std::string_view(start, static_cast<std::size_t>(stop - start)));
        if (!parsed) {
            failure = parsed.error();
            return false;
        }
        *value++ = *parsed;
        return true;
    };
    const auto keep_values = [&] {
        if (values == staged) {
            numbers.append(std::span(values, value));
        } else {
            numbers.extend(static_cast<std::size_t>(value - values));
        }
        const std::size_t room = numbers.room();
        if (room >= bytes_per_block) {
            const std::size_t count = room < spare_values ? room : spare_values;
            values = numbers.spare(count);
            room_end = values + count;
        } else {
            values = staged;
            room_end = staged + bytes_per_block;
        }
        value = values;
    };
    std::uint64_t carried = 0;  // white space begun in the block before
    // The tokens that end in the block, and those that are one-digit; false
    // when one does not convert.
    const auto walk_block = [&](auto near_start) __attribute__((always_inline)) {
        const std::uint64_t white = Machine::white_space_bits(block, end, carried);
        const std::uint64_t after_token = (~white << 1) | last_was_token;
        std::uint64_t starts = ~white & ~after_token;
        std::uint64_t stops = white & after_token;
        last_was_token = ~white >> 63;
        bool converted = true;
        if (open != nullptr && stops != 0) {
            converted = take(open, block + lowest_bit(stops), near_start);
            stops &= stops - 1;
            open = nullptr;
        }
        // Lists of one-digit tokens: every token of the block is one byte,
        // and a digit needs nothing but itself. The first other byte and all
        // after it go the general way.
        if (converted && stops == starts << 1 && (starts >> 63) == 0) {
            for (; starts != 0; starts &= starts - 1) {
                const unsigned digit = static_cast<unsigned char>(block[lowest_bit(starts)]) - unsigned{'0'};
                if (digit > 9) break;
                *value++ = digit;
            }
            stops = starts << 1;
        }
        for (; converted && stops != 0; stops &= stops - 1, starts &= starts - 1) {
            converted = take(block + lowest_bit(starts), block + lowest_bit(stops), near_start);
        }
        if (!converted) return false;
        if (room_end - value < static_cast<std::ptrdiff_t>(bytes_per_block)) keep_values();
        if (starts != 0) open = block + lowest_bit(starts);
        return true;
    };
    // The first block apart: after it, no token ends too near the line's
    // start, and the test is left out.
    bool converted = true;
    if (block < end) {
        converted = walk_block(std::true_type{});
        block += bytes_per_block;
    }
    for (; converted && block < end; block += bytes_per_block) converted = walk_block(std::false_type{});
    // A token that runs to the line's end, where a block ends too.
    if (converted && open != nullptr) converted = take(open, end, std::true_type{});
    keep_values();
    if (!converted) return std::unexpected(failure);
    return {};
}

std::expected<void, IntegerParseError> walk_on_any_machine(std::string_view line, Numbers& numbers) {
    return walk<AnyMachine>(line, numbers);
}

#if defined(__x86_64__)
[[gnu::target("avx2,bmi,bmi2")]] std::expected<void, IntegerParseError> walk_with_avx2(std::string_view line,
                                                                                      Numbers& numbers) {
    return walk<Avx2Machine>(line, numbers);
}

constexpr TokenValuesWalk walks[] = {walk_on_any_machine, walk_with_avx2};
std::size_t walks_run() noexcept { return machine_has_avx2() ? 2 : 1; }
#else
constexpr TokenValuesWalk walks[] = {walk_on_any_machine};
std::size_t walks_run() noexcept { return 1; }
#endif

}  // namespace

std::expected<void, IntegerParseError> append_token_values(std::string_view line, Numbers& numbers) {
    return walks[walks_run() - 1](line, numbers);
}

std::span<const TokenValuesWalk> token_values_walks() noexcept { return std::span(walks, walks_run()); }

}  // namespace sum64
