// Layer sum/.
// The first line as the run reads it: its tokens converted piece by piece
// as it arrives, so that of the line itself no more is kept than a piece
// and the token still open.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "streams/standard_input.hpp"
#include "text/integer_token.hpp"
#include "text/token_values.hpp"

namespace sum64 {

class LineValues final : public InputLine {
public:
    explicit LineValues(Numbers& numbers) noexcept : numbers_(numbers) {}

    std::size_t take(std::string_view appended, bool ended) override;

    // The first token that did not convert; the tokens after it were not
    // looked at.
    const std::optional<IntegerParseError>& failure() const noexcept { return walk_.failure; }

private:
    Numbers& numbers_;
    TokenWalk walk_;
};

}  // namespace sum64
