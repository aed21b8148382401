// Layer text/.
// Splitting the input line into tokens: the maximal runs of code points that
// are not white space. Tokens are views into the line, made one at a time.
// The plain form of the rule, code point by code point: the walk of
// text/token_values.hpp does the program's splitting and is held against
// this one.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace sum64 {

class TokenIterator {
public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;

    TokenIterator() = default;
    explicit TokenIterator(std::string_view line) noexcept : rest_(line) { advance(); }

    std::string_view operator*() const noexcept { return token_; }
    TokenIterator& operator++() noexcept {
        advance();
        return *this;
    }
    void operator++(int) noexcept { advance(); }
    bool operator==(std::default_sentinel_t) const noexcept { return token_.empty(); }

private:
    void advance() noexcept;

    std::string_view rest_;  // the line after the last token yielded
    std::string_view token_;
};

class TokenRange {
public:
    explicit TokenRange(std::string_view line) noexcept : line_(line) {}
    TokenIterator begin() const noexcept { return TokenIterator(line_); }
    std::default_sentinel_t end() const noexcept { return {}; }

private:
    std::string_view line_;
};

// Yields the tokens of the line from left to right; copies nothing.
inline TokenRange split_tokens(std::string_view line) noexcept { return TokenRange(line); }

}  // namespace sum64
