#include "tests/reference/run_reference.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/reference/integer_reference.hpp"
#include "tests/reference/tokens_reference.hpp"
#include "tests/reference/utf8_reference.hpp"

namespace sum64::reference {
namespace {

RunOutcome failed(FailurePoint point, std::string message) { return {101, "", point, std::move(message)}; }

// Digit by digit, on an unsigned magnitude, which holds that of the
// smallest value too.
std::string decimal(std::int64_t value) {
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return value < 0 ? "-" + digits : digits;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "file:line:column" where the text starts with it, followed by ":\n".
std::size_t position_length(std::string_view text, std::string_view file) {
    if (!text.starts_with(file) || text.substr(file.size(), 1) != ":") return 0;
    std::size_t at = file.size() + 1;
    for (int number = 0; number < 2; ++number) {
        const std::size_t start = at;
        while (at < text.size() && is_digit(text[at])) ++at;
        if (at == start || text[start] == '0') return 0;
        if (number == 0 && text.substr(at, 1) != ":") return 0;
        if (number == 0) ++at;
    }
    return text.substr(at, 2) == ":\n" ? at : 0;
}

}  // namespace

RunOutcome expected_run(std::string_view input) {
    const std::size_t line_feed = input.find('\n');
    const std::string_view line = line_feed == std::string_view::npos ? input : input.substr(0, line_feed + 1);
    if (!is_well_formed_utf8(line)) {
        return failed(FailurePoint::read,
                      ": StreamError { kind: InvalidData, message: \"stream did not contain valid UTF-8\" }");
    }
    std::vector<std::int64_t> numbers;
    for (const std::string_view token : split_tokens(line)) {
        const ParseResult parsed = parse_integer_token(token);
        if (!parsed.value) {
            return failed(FailurePoint::token,
                          "请输入有效整数: IntegerParseError { kind: " + std::string(kind_name(parsed.kind)) + " }");
        }
        numbers.push_back(*parsed.value);
    }
    if (numbers.empty())
        return failed(FailurePoint::first_element, "index out of bounds: the len is 0 but the index is 0");
    if (numbers.size() == 1)
        return failed(FailurePoint::second_element, "index out of bounds: the len is 1 but the index is 1");
    // The sum fits when the first value lies within the room that the second leaves.
    const std::int64_t first = numbers[0], second = numbers[1];
    if (second > 0 ? first > INT64_MAX - second : first < INT64_MIN - second) {
        return failed(FailurePoint::overflow, "attempt to add with overflow");
    }
    return {0, decimal(first + second) + "\n", FailurePoint::none, ""};
}

std::string_view failure_file(FailurePoint point) {
    return point == FailurePoint::print ? "streams/standard_streams.cpp" : "sum/main.cpp";
}

std::string ErrorsCheck::differences(std::string_view errors, const ExpectedErrors& expected) {
    if (expected.report_raised && errors.ends_with(hint_line)) {
        if (++hints_ > 1) return "a second hint in one process";
        errors.remove_suffix(hint_line.size());
    }
    switch (expected.shape) {
    case ExpectedErrors::Shape::nothing: return errors.empty() ? "" : "nothing expected";
    case ExpectedErrors::Shape::notice: return errors == pending_notice ? "" : "the notice alone expected";
    case ExpectedErrors::Shape::report: break;
    }
    constexpr std::string_view opening = "\nthread 'main' failed at ";
    if (!errors.starts_with(opening)) return "no report header";
    errors.remove_prefix(opening.size());
    const std::size_t length = position_length(errors, failure_file(expected.failure));
    if (length == 0) return "no position in " + std::string(failure_file(expected.failure));
    const std::string position(errors.substr(0, length));
    errors.remove_prefix(length + 2);
    if (errors != expected.message + "\n") return "another message";

    const auto [known, first_time] = positions_.try_emplace(expected.failure, position);
    if (known->second != position) return "the failure point moved to " + position;
    if (first_time) {
        for (const auto& [point, other] : positions_) {
            if (point != expected.failure && other == position) return "two failure points at " + position;
        }
    }
    return "";
}

}  // namespace sum64::reference
