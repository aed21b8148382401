// Layer base/.
// The record of a failed check, and the one way to report it. A leaf, so the
// code that meets a failure (the run, the writer's print, a buffer's growth)
// can raise it without leaning on the report's machinery.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include "base/fixed_text.hpp"

namespace sum64 {

// Every failure point takes its position as `SourcePosition::current()`,
// spelled so, on the line of its check. The column is that of the call's
// opening parenthesis, whichever compiler builds the program: GCC's
// source_location gives that column; clang's gives the one where the call's
// name begins, which the name's length moves to the parenthesis.
#if defined(__clang__)
inline constexpr std::uint32_t capture_column_shift = std::string_view("SourcePosition::current").size();
#else
inline constexpr std::uint32_t capture_column_shift = 0;
#endif

struct SourcePosition {
    std::string_view file;  // relative to the repository root, with forward slashes
    std::uint32_t line;
    std::uint32_t column;

    static constexpr SourcePosition current(std::source_location here = std::source_location::current()) noexcept {
        return {here.file_name(), here.line(), here.column() + capture_column_shift};
    }
};

class FatalFailure {
public:
    static FatalFailure fixed(FixedText text, SourcePosition position) {
        return FatalFailure(text.view(), {}, position);
    }
    // A message built from values at the failure point.
    static FatalFailure built(std::string text, SourcePosition position) {
        return FatalFailure({}, std::move(text), position);
    }

    std::string_view message() const noexcept { return is_fixed() ? fixed_text_ : built_text_; }
    bool is_fixed() const noexcept { return fixed_text_.data() != nullptr; }
    const SourcePosition& position() const noexcept { return position_; }

private:
    FatalFailure(std::string_view fixed_text, std::string built_text, SourcePosition position)
        : fixed_text_(fixed_text), built_text_(std::move(built_text)), position_(position) {}

    std::string_view fixed_text_;
    std::string built_text_;
    SourcePosition position_;
};

// Writes the failure report to standard error, then carries the failure to
// the process entry as the one exception the program throws. Defined in
// diagnostics/failure_report.cpp: the layers below it raise through this
// declaration without including the report's machinery.
[[noreturn]] void raise_fatal(FatalFailure failure);

}  // namespace sum64
