// The walk of a line that arrives in pieces, as the reader hands it on:
// after each piece, the bytes the walk lets go of are dropped from the
// front. Held against the walk of the whole line and against the plain
// rules, token by token, for lines cut at every place, tokens and
// multi-byte white space across the cuts, tokens longer than many pieces,
// and failing tokens anywhere.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/token_outcome.hpp"
#include "text/forms.hpp"
#include "text/integer_token.hpp"
#include "text/token_values.hpp"

namespace sum64 {
namespace {

using Outcome = test_support::TokenOutcome;
using test_support::token_by_token;

Outcome values_of(const Numbers& numbers, std::optional<IntegerParseError> error) {
    return {std::vector<std::int64_t>(numbers.data(), numbers.data() + numbers.size()), error};
}

// How the reader hands the last piece on: with the line's end at once, as
// when the piece holds the line feed, or first as any other piece and then
// again with the end, as when the input ends after it.
enum class Ending { with_last_piece, after_last_piece };

struct PiecesOutcome {
    Outcome outcome;
    std::size_t most_kept = 0;  // the most bytes kept between pieces
};

// Cuts at the given places, in order. Each text the walk is handed is a copy
// of exactly its bytes, so that a read beyond them shows under a memory
// checker. Every call lets go of no more than it was handed, and of no
// fewer than it keeps when it lets go of any: the bytes moved to the front
// add up to no more than the line.
PiecesOutcome in_pieces(const TextForm& form, std::string_view line, const std::vector<std::size_t>& cuts,
                        Ending ending) {
    Numbers numbers;
    TokenWalk walk;
    std::string kept;
    PiecesOutcome result;
    const auto hand_on = [&](bool ended) {
        const std::vector<char> bytes(kept.begin(), kept.end());
        const std::size_t let_go =
            form.walk_token_values(walk, std::string_view(bytes.data(), bytes.size()), ended, numbers);
        EXPECT_LE(let_go, kept.size());
        if (let_go != 0 && !walk.failure) {
            EXPECT_GE(let_go, kept.size() - let_go);
        }
        kept.erase(0, let_go);
    };
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : line.size();
        kept += line.substr(from, to - from);
        from = to;
        const bool last = i == cuts.size();
        if (!last || ending == Ending::after_last_piece) {
            hand_on(false);
            if (kept.size() > result.most_kept) result.most_kept = kept.size();
        }
        if (last) hand_on(true);
    }
    result.outcome = values_of(numbers, walk.failure);
    return result;
}

void expect_same_in_pieces(std::string_view line, const std::vector<std::size_t>& cuts) {
    const Outcome expected = token_by_token(line);
    for (const TextForm* form : available_forms()) {
        Numbers numbers;
        const auto appended = append_token_values(*form, line, numbers);
        ASSERT_EQ(values_of(numbers, appended ? std::nullopt : std::optional(appended.error())), expected)
            << "form " << form->name << ", the whole line of " << line.size() << " bytes";
        for (const Ending ending : {Ending::with_last_piece, Ending::after_last_piece}) {
            ASSERT_EQ(in_pieces(*form, line, cuts, ending).outcome, expected)
                << "form " << form->name << ", line of " << line.size() << " bytes in " << cuts.size() + 1
                << " pieces, the first cut at " << (cuts.empty() ? 0 : cuts[0]) << ": " << line.substr(0, 200);
        }
    }
}

// The line in two pieces, cut at every place.
void expect_same_cut_anywhere(std::string_view line) {
    for (std::size_t cut = 0; cut <= line.size(); ++cut) expect_same_in_pieces(line, {cut});
}

// The line in pieces of `size` bytes.
std::vector<std::size_t> cuts_every(std::size_t size, std::size_t line_size) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = size; at < line_size; at += size) cuts.push_back(at);
    return cuts;
}

const std::vector<std::string>& separators = test_support::white_space_samples();

std::string random_line(std::mt19937& random, std::size_t tokens, bool failing) {
    std::string line;
    for (std::size_t i = 0; i < tokens; ++i) {
        if (random() % 2 == 0) line += separators[random() % separators.size()];
        if (failing && random() % 16 == 0) {
            line += random() % 2 == 0 ? "x" : "99999999999999999999";
        } else {
            if (random() % 4 == 1) line += '-';
            if (random() % 4 == 0) line += std::string(random() % 30, '0');
            const std::size_t digits = 1 + random() % 19;
            for (std::size_t d = 0; d < digits; ++d) line += static_cast<char>('0' + random() % 10);
        }
        line += separators[random() % separators.size()];
    }
    if (random() % 3 == 0 && !line.empty()) line.pop_back();
    return line;
}

TEST(TokenWalkPieces, RandomLinesCutAtEveryPlace) {
    std::mt19937 random(11);
    for (int line_number = 0; line_number < 40; ++line_number) {
        expect_same_cut_anywhere(random_line(random, 1 + random() % 40, line_number % 2 == 1));
    }
}

TEST(TokenWalkPieces, RandomLinesInPiecesOfEverySize) {
    std::mt19937 random(12);
    for (int line_number = 0; line_number < 12; ++line_number) {
        const std::string line = random_line(random, 60 + random() % 60, line_number % 3 == 2);
        for (std::size_t size = 1; size <= 200; ++size) expect_same_in_pieces(line, cuts_every(size, line.size()));
    }
}

TEST(TokenWalkPieces, RandomLinesAtRandomCuts) {
    std::mt19937 random(13);
    for (int line_number = 0; line_number < 300; ++line_number) {
        const std::string line = random_line(random, random() % 300, line_number % 4 == 3);
        std::vector<std::size_t> cuts;
        for (std::size_t at = random() % 150; at < line.size(); at += 1 + random() % (random() % 2 == 0 ? 7 : 300)) {
            cuts.push_back(at);
        }
        expect_same_in_pieces(line, cuts);
    }
}

// A token or a multi-byte white space across the cut, at every place of a
// block and of the bytes that a block's white-space test reads after it.
TEST(TokenWalkPieces, TokensAndWideWhiteSpaceAcrossTheCut) {
    for (const std::string middle : {"1234567890123456789", "-42", "7", "x", "\xE3\x80\x80", "\xC2\xA0", "\xE2\x80\xAF",
                                     "\xE2\x81\x9F", "\xE4\xB8\x80", "\xC3\xA9"}) {
        for (std::size_t before = 40; before <= 140; ++before) {
            const std::string line = std::string(before, ' ').replace(0, 2, "5 ") + middle + " 6 " +
                                     std::string(before % 70, '1') +
                                     "\xE3\x80\x80"
                                     "2";
            for (std::size_t cut = before - 3; cut <= before + middle.size() + 3; ++cut) {
                expect_same_in_pieces(line, {cut});
                expect_same_in_pieces(line, {cut - 2, cut});
            }
        }
    }
}

// A valid token may have any number of leading zeros: one far longer than
// the pieces stays whole until it ends, in the line or by white space.
TEST(TokenWalkPieces, TokensLongerThanManyPieces) {
    for (const std::string tail : {"", " 3",
                                   "\xE3\x80\x80"
                                   "3",
                                   "x"}) {
        const std::string line = "1 " + std::string(20000, '0') + "9223372036854775807" + tail;
        for (const std::size_t size : {1u, 63u, 64u, 65u, 66u, 67u, 1000u, 4096u}) {
            expect_same_in_pieces(line, cuts_every(size, line.size()));
        }
    }
}

// Between pieces the walk keeps what is not yet decided and a little before
// it: about a piece, not the line.
TEST(TokenWalkPieces, KeepsAboutAPiece) {
    std::mt19937 random(14);
    const std::string line = random_line(random, 20000, false);
    ASSERT_GT(line.size(), 200000u);
    for (const TextForm* form : available_forms()) {
        for (const std::size_t size : {1000u, 4096u, 12288u}) {
            const PiecesOutcome result =
                in_pieces(*form, line, cuts_every(size, line.size()), Ending::after_last_piece);
            ASSERT_EQ(result.outcome, token_by_token(line)) << "form " << form->name;
            EXPECT_LT(result.most_kept, size + 512) << "form " << form->name << ", pieces of " << size;
        }
    }
}

// After a token that does not convert, the walk converts no more and lets
// go of every byte.
TEST(TokenWalkPieces, LetsGoOfAllAfterAFailure) {
    for (const TextForm* form : available_forms()) {
        Numbers numbers;
        TokenWalk walk;
        const std::string first = "1 2 x 3 " + std::string(200, '4');
        EXPECT_EQ(form->walk_token_values(walk, first, false, numbers), first.size()) << form->name;
        ASSERT_TRUE(walk.failure.has_value()) << form->name;
        EXPECT_EQ(walk.failure->kind, IntegerParseErrorKind::InvalidDigit);
        EXPECT_EQ(form->walk_token_values(walk, " 5 6", true, numbers), 4u) << form->name;
        EXPECT_EQ(values_of(numbers, std::nullopt).values, (std::vector<std::int64_t>{1, 2})) << form->name;
    }
}

}  // namespace
}  // namespace sum64
