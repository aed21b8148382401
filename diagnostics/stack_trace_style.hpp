// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
// What follows the message line of a failure report, as the stack-trace
// variable asks: nothing but a one-time hint, a short trace or a full one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sum64 {

enum class StackTraceStyle { off, short_trace, full_trace };

// Exact, case-sensitive and untrimmed: not set or "0" is off, "full" is full,
// every other value (the empty one too) is short.
StackTraceStyle style_of_setting(std::optional<std::string_view> setting) noexcept;

// The platform's half: the variable's value as UTF-8, or nothing when it is
// not set.
std::optional<std::string> read_stack_trace_setting();

}  // namespace sum64
