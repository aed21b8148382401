// Layer text/.
// The walk that converts every token of a line and keeps the values, in
// named steps, written once against the lane vocabulary (digits_value,
// digits_at_once) and the block kernel of text/generic/white_space_bits.hpp.
// Each form includes this inside its own namespace, after those; it
// includes nothing itself.

inline constexpr std::size_t most_plain_digits = 19;

// The bytes before a token's end that a conversion of it may read.
inline constexpr std::ptrdiff_t read_behind = 32;

// The most values written in place before the numbers take them in: the
// room asked for runs at most 8 KiB past what is written.
inline constexpr std::size_t spare_values = 1024;

// Whether the magnitude is at most 2^63 - 1. The one magnitude beyond it
// that is in range, 2^63 of "-9223372036854775808", goes the general way,
// where the parser has it exactly: the common test needs no sign.
inline bool in_range(std::uint64_t magnitude) noexcept { return static_cast<std::int64_t>(magnitude) >= 0; }

// The value of the `count` (1 to 19) bytes that end at `stop`, or false
// when one of them is not a digit or the value is beyond 2^63 - 1. Lanes
// that take sixteen digits at once take the up to three before them as a
// word, which few tokens of a mixed list need: sixteen digits stay below
// 10^16, so only longer tokens can leave the range. Lanes that take all
// nineteen test the range for every length: no length has a branch of its
// own to guess wrong.
[[gnu::always_inline]] inline bool magnitude_of(const char* stop, std::size_t count,
                                                std::uint64_t& magnitude) noexcept {
    if (!digits_value(stop, count, magnitude)) return false;
    if constexpr (digits_at_once == 16) {
        if (count <= 16) return true;
        std::uint64_t head;
        if (!digit_words::three_digits_value(stop - 16, count - 16, head)) return false;
        magnitude += head * (digit_words::powers_of_ten[8] * digit_words::powers_of_ten[8]);
    }
    return in_range(magnitude);
}

// The value of a token of an optional sign and up to 19 digits whose
// magnitude is at most 2^63 - 1, or false: every other token, and one that
// ends before `words_from` and so too near the line's start to be read in
// whole words, goes to parse_integer_token, which also gives the exact
// error. Only a token that ends in the line's first block or at its end can
// end there.
template <bool near_start>
[[gnu::always_inline]] inline bool plain_value(const char* token, const char* stop, std::uintptr_t words_from,
                                               std::int64_t& value) noexcept {
    const auto length = static_cast<std::size_t>(stop - token);
    const char first = token[0];
    const bool negative = first == '-';
    // Counted rather than tested: a quarter of a mixed list is signed, and a
    // branch on it would guess wrong at random.
    const std::size_t sign_length = static_cast<std::size_t>(negative) | static_cast<std::size_t>(first == '+');
    const std::size_t count = length - sign_length;
    if (count - 1 >= most_plain_digits) return false;
    if (near_start && reinterpret_cast<std::uintptr_t>(stop) < words_from) return false;
    std::uint64_t magnitude;
    if (!magnitude_of(stop, count, magnitude)) return false;
    value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
    return true;
}

// Where the values go: straight into the numbers' spare room, taken for
// many blocks at once, while it has room for a whole block; otherwise each
// block's values are staged and appended together, so that growth happens
// at the same counts as with one append per token.
struct ValueRoom {
    std::int64_t* staged;  // room for one block's values, the walk's own
    std::int64_t* first;   // the first value not yet in the numbers
    std::int64_t* next;    // where the next value goes
    std::int64_t* end;
};

inline ValueRoom staged_room(std::int64_t* staged) noexcept {
    return {staged, staged, staged, staged + bytes_per_block};
}

// The values written so far into the numbers, and room for the next ones.
// The room goes in and out by value: were its address to leave the walk,
// its pointers would live in memory rather than in registers.
[[nodiscard]] inline ValueRoom kept_values(ValueRoom room, Numbers& numbers) {
    if (room.first == room.staged) {
        numbers.append(std::span(room.first, room.next));
    } else {
        numbers.extend(static_cast<std::size_t>(room.next - room.first));
    }
    const std::size_t spare = numbers.room();
    if (spare >= bytes_per_block) {
        const std::size_t count = spare < spare_values ? spare : spare_values;
        room.first = numbers.spare(count);
        room.end = room.first + count;
    } else {
        room.first = room.staged;
        room.end = room.staged + bytes_per_block;
    }
    room.next = room.first;
    return room;
}

// Where the walk stands: tokens are taken where they end, block by block.
struct LineWalk {
    const char* block;
    const char* const end;
    const std::uintptr_t words_from;
    const char* open = nullptr;        // the start of a token that runs past the block
    std::uint64_t last_was_token = 0;  // the last byte of the block before was a token's
    std::uint64_t carried = 0;         // white space begun in the block before
    IntegerParseError failure{};       // why the walk stopped
};

// From the front of the text the walk is handed: a token that ends in its
// first 32 bytes goes to parse_integer_token, as its words would be read
// from before the text.
inline LineWalk resume_walk(const TokenWalk& state, std::string_view text) noexcept {
    const char* const front = text.data();
    return {front + state.block,
            front + text.size(),
            reinterpret_cast<std::uintptr_t>(front) + read_behind,
            state.open == TokenWalk::no_token ? nullptr : front + state.open,
            state.last_was_token,
            state.carried};
}

// Converts one token into the room, in place where it is plain, else by
// parse_integer_token; false, with the failure kept, when it does not
// convert. Forced inline: a call per token would cost more than its
// conversion.
template <bool near_start>
[[gnu::always_inline]] inline bool take_token(LineWalk& walk, ValueRoom& room, const char* start, const char* stop) {
    if (plain_value<near_start>(start, stop, walk.words_from, *room.next)) [[likely]] {
        ++room.next;
        return true;
    }
    const auto parsed = parse_integer_token(std::string_view(start, static_cast<std::size_t>(stop - start)));
    if (!parsed) {
        walk.failure = parsed.error();
        return false;
    }
    *room.next++ = *parsed;
    return true;
}

// In one block, bit i of `starts` marks a token byte after white space and
// bit i of `stops` white space after a token byte; the k-th stop closes the
// k-th start, or the token left open by the blocks before.
struct TokenEdges {
    std::uint64_t starts;
    std::uint64_t stops;
};

[[gnu::always_inline]] inline TokenEdges token_edges(std::uint64_t white, std::uint64_t& last_was_token) noexcept {
    const std::uint64_t after_token = (~white << 1) | last_was_token;
    last_was_token = ~white >> 63;
    return {~white & ~after_token, white & after_token};
}

// Lists of one-digit tokens: while every token of the block is one byte, a
// digit needs nothing but itself. The first other byte and all after it are
// left in `edges` for the general way.
[[gnu::always_inline]] inline void take_one_digit_tokens(const char* block, TokenEdges& edges,
                                                         ValueRoom& room) noexcept {
    if (edges.stops != edges.starts << 1 || (edges.starts >> 63) != 0) return;
    for (; edges.starts != 0; edges.starts &= edges.starts - 1) {
        const unsigned digit = static_cast<unsigned char>(block[lowest_bit(edges.starts)]) - unsigned{'0'};
        if (digit > 9) break;
        *room.next++ = digit;
    }
    edges.stops = edges.starts << 1;
}

// Whether the byte is ASCII white space: tab to carriage return, space.
inline bool is_ascii_white(char byte) noexcept {
    return byte == ' ' || static_cast<unsigned char>(byte - '\t') <= '\r' - '\t';
}

// Lists of one-digit tokens one white-space byte apart, a whole block at
// once: its tokens are every second byte, from the first or from the
// second, and each is a digit. A token in the block's last byte ends there
// when the line does or the next byte is ASCII white space; the next block
// then starts after white space. Only for a block whose every token byte
// starts a token. False, with nothing taken, for every other
// block; the way token by token then finds what is wrong.
[[gnu::always_inline]] inline bool take_one_digit_block(LineWalk& walk, TokenEdges& edges, ValueRoom& room) noexcept {
    constexpr std::uint64_t even_bytes = 0x5555555555555555;
    const std::uint64_t tokens = edges.starts;
    if (tokens != even_bytes && tokens != even_bytes << 1) return false;
    // A shorter last block counts its missing bytes as white space.
    const std::ptrdiff_t left = walk.end - walk.block;
    if (left < static_cast<std::ptrdiff_t>(bytes_per_block)) return false;
    if (tokens == even_bytes) {
        if (!one_digit_values<0>(walk.block, room.next)) return false;
    } else {
        if (left > static_cast<std::ptrdiff_t>(bytes_per_block) && !is_ascii_white(walk.block[bytes_per_block])) {
            return false;
        }
        if (!one_digit_values<1>(walk.block, room.next)) return false;
        walk.last_was_token = 0;
    }
    room.next += bytes_per_block / 2;
    edges = {0, 0};
    return true;
}

// A whole block of plain tokens at once, in lanes that have the steps for
// it: the block's token bytes tested together to be digits, but for a sign
// that starts a token and comes before a digit; each token of up to twenty
// bytes converted untested, two at a time; the ranges tested once, at the
// end. The token
// left open by the block before, at `open` unless null, is taken with the
// rest, its bytes there tested on their own. Only the start of a token that
// the block leaves open is left in `edges`. False, with nothing taken, for
// any other block: the way token by token then finds which token is wrong,
// and why.
template <class Steps>
[[gnu::always_inline]] inline bool take_plain_block(const char* block, std::uint64_t white, const char* open,
                                                    TokenEdges& edges, ValueRoom& room) noexcept {
    const std::uint64_t not_digits = Steps::non_digit_bits(block);
    // A sign in the block's last byte starts the token left open; whether a
    // digit follows each other sign is tested with its value below.
    const std::uint64_t signs = not_digits & ~white;
    if ((signs & ~edges.starts) != 0) return false;
    std::int64_t* const first = room.next;
    auto seen = Steps::nothing_seen();
    std::uint64_t starts = edges.starts;
    std::uint64_t stops = edges.stops;
    // Each token as the place of its end and its length; two at a time,
    // then the one left over, if any, on its own.
    struct Token {
        std::size_t stop;
        std::size_t length;
    };
    const auto next_token = [&] {
        const Token token{lowest_bit(stops), lowest_bit(stops) - lowest_bit(starts)};
        stops &= stops - 1;
        starts &= starts - 1;
        return token;
    };
    const auto take_pair = [&](Token a, Token b) {
        if (a.length > most_plain_digits + 1 || b.length > most_plain_digits + 1) return false;
        Steps::two_magnitudes(block + a.stop, a.length, block + b.stop, b.length, room.next, seen);
        room.next += 2;
        return true;
    };
    // A token alone as a pair of it with itself: the copy goes to the
    // place after it, which the room, with space for a whole block's
    // values, always has, and the next value, if any, takes.
    const auto take_one = [&](Token token) {
        if (token.length > most_plain_digits + 1) return false;
        Steps::two_magnitudes(block + token.stop, token.length, block + token.stop, token.length, room.next, seen);
        ++room.next;
        return true;
    };
    // A quarter of a mixed list is signed, and the values taken above are
    // magnitudes: the sign goes on where it stands, a sign without a digit
    // after it, or any other byte, sends the block the way token by token.
    // The open token's goes on before the range is tested: negated as a
    // word, a magnitude out of range stays defined.
    const auto sign_on = [](std::int64_t& value, const char* sign) {
        if (static_cast<unsigned char>(sign[1]) - unsigned{'0'} > 9) return false;
        if (sign[0] == '-') value = static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(value));
        return sign[0] == '+' || sign[0] == '-';
    };
    bool converted = true;
    if (open != nullptr) {
        const std::size_t stop = lowest_bit(stops);
        const Token token{stop, static_cast<std::size_t>(block + stop - open)};
        if (token.length > most_plain_digits + 1) return false;
        // Bit 0 set when the open token is signed.
        const std::uint64_t open_sign = Steps::non_digit_bits_before(block, static_cast<std::size_t>(block - open));
        if (open_sign > 1) return false;
        stops &= stops - 1;
        converted = (stops == 0 ? take_one(token) : take_pair(token, next_token())) &&
                    (open_sign == 0 || sign_on(first[0], open));
    }
    while (converted && (stops & (stops - 1)) != 0) {
        const Token a = next_token();
        converted = take_pair(a, next_token());
    }
    if (converted && stops != 0) converted = take_one(next_token());
    if (!converted) {
        room.next = first;
        return false;
    }
    if (!Steps::in_range(seen)) {
        room.next = first;
        return false;
    }
    const std::uint64_t taken = edges.starts ^ starts;
    for (std::uint64_t signed_starts = signs & taken; signed_starts != 0; signed_starts &= signed_starts - 1) {
        // Its value's place: one for each token taken before it.
        const std::size_t at = lowest_bit(signed_starts);
        const std::uint64_t taken_before = taken & ~(~std::uint64_t{0} << at);
        const auto index = static_cast<std::size_t>(open != nullptr) + std::popcount(taken_before);
        if (!sign_on(first[index], block + at)) {
            room.next = first;
            return false;
        }
    }
    edges = {starts, 0};
    return true;
}

// The tokens that end in the block; false when one does not convert.
template <bool near_start>
[[gnu::always_inline]] inline bool walk_block(LineWalk& walk, ValueRoom& room, Numbers& numbers) {
    const char* const block = walk.block;
    const std::uint64_t white = white_space_bits(block, walk.end, walk.carried);
    TokenEdges edges = token_edges(white, walk.last_was_token);
    // Blocks of one-digit tokens alone, of which most lines have none: each
    // token byte starts a token.
    const bool one_byte_tokens = ~white == edges.starts;
    bool plain_block = false;
    if constexpr (PlainBlockSteps::available) {
        plain_block = !near_start && !one_byte_tokens && edges.stops != 0 &&
                      walk.end - block >= static_cast<std::ptrdiff_t>(bytes_per_block) &&
                      take_plain_block<PlainBlockSteps>(block, white, walk.open, edges, room);
    }
    if (plain_block) {
        walk.open = nullptr;
    } else if (walk.open != nullptr && edges.stops != 0) {
        if (!take_token<near_start>(walk, room, walk.open, block + lowest_bit(edges.stops))) return false;
        edges.stops &= edges.stops - 1;
        walk.open = nullptr;
    }
    if (one_byte_tokens && !take_one_digit_block(walk, edges, room)) {
        take_one_digit_tokens(block, edges, room);
    }
    for (; edges.stops != 0; edges.stops &= edges.stops - 1, edges.starts &= edges.starts - 1) {
        if (!take_token<near_start>(walk, room, block + lowest_bit(edges.starts), block + lowest_bit(edges.stops))) {
            return false;
        }
    }
    if (room.end - room.next < static_cast<std::ptrdiff_t>(bytes_per_block)) room = kept_values(room, numbers);
    if (edges.starts != 0) walk.open = block + lowest_bit(edges.starts);
    walk.block += bytes_per_block;
    return true;
}

// How many bytes at the front of the text the walk lets go of: those
// before the open token and before the read-behind of the next block, so
// that the next text starts with a full read-behind; and only as many as it
// keeps at least, so that the bytes moved to the front of the line never add
// up to more than those read.
inline std::size_t bytes_let_go(const TokenWalk& state, std::size_t size) noexcept {
    const std::size_t behind_block =
        state.block > static_cast<std::size_t>(read_behind) ? state.block - static_cast<std::size_t>(read_behind) : 0;
    const std::size_t needed_from = state.open < behind_block ? state.open : behind_block;
    return needed_from >= size - needed_from ? needed_from : 0;
}

// The blocks of one piece, and with `ended` the rest of the line. Before
// the line's end, a block is walked only with the bytes that its
// white-space test reads after it at hand, and so gives what it gives in
// the whole line. The first block apart: after it, no token ends within
// the text's first 32 bytes, and the test is left out.
template <bool ended>
[[gnu::always_inline]] inline bool walk_blocks(LineWalk& walk, ValueRoom& room, Numbers& numbers) {
    // Measured from the end by a constant: the block's white-space test
    // measures the same difference.
    constexpr std::ptrdiff_t read_after = ended ? 0 : wide_sequences_read - 1;
    bool converted = walk.end - walk.block <= read_after || walk_block<true>(walk, room, numbers);
    while (converted && walk.end - walk.block > read_after) converted = walk_block<false>(walk, room, numbers);
    // A token that runs to the line's end, where a block ends too.
    if (ended && converted && walk.open != nullptr) {
        converted = take_token<true>(walk, room, walk.open, walk.end);
        walk.open = nullptr;
    }
    return converted;
}

// walk_token_values of text/token_values.hpp.
[[nodiscard]] inline std::size_t walk_line_piece(TokenWalk& state, std::string_view text, bool ended,
                                                 Numbers& numbers) {
    if (state.failure) return text.size();
    std::int64_t staged[bytes_per_block];
    ValueRoom room = staged_room(staged);
    LineWalk walk = resume_walk(state, text);
    const bool converted = ended ? walk_blocks<true>(walk, room, numbers) : walk_blocks<false>(walk, room, numbers);
    room = kept_values(room, numbers);
    if (!converted) state.failure = walk.failure;
    // The line has ended, or nothing more converts: the walk needs no byte.
    if (ended || !converted) return text.size();
    const char* const front = text.data();
    state.block = static_cast<std::size_t>(walk.block - front);
    state.open = walk.open == nullptr ? TokenWalk::no_token : static_cast<std::size_t>(walk.open - front);
    state.last_was_token = walk.last_was_token;
    state.carried = walk.carried;
    const std::size_t let_go = bytes_let_go(state, text.size());
    state.block -= let_go;
    if (state.open != TokenWalk::no_token) state.open -= let_go;
    return let_go;
}
