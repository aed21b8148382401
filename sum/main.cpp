// Layer sum/.
#include "sum/main.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "base/fatal_failure.hpp"
#include "base/number_text.hpp"
#include "diagnostics/failure_report.hpp"
#include "diagnostics/last_resort.hpp"
#include "streams/standard_streams.hpp"
#include "sum/line_values.hpp"
#include "text/integer_token.hpp"
#include "text/token_values.hpp"

namespace sum64 {
namespace {

constexpr int success_status = 0;
constexpr int failure_status = 101;

// The failure of an element that is not there, raised where it is read, so
// that the frame of the failed check is the reader's.
FatalFailure missing_element(const Numbers& numbers, std::size_t index, SourcePosition position) {
    return FatalFailure::built("index out of bounds: the len is " +
                                   std::string(NumberText::decimal(numbers.size()).view()) + " but the index is " +
                                   std::string(NumberText::decimal(index).view()),
                               position);
}

void print_sum(std::int64_t sum) {
    // The magnitude as unsigned, so the smallest value needs no special case.
    const std::uint64_t magnitude = sum < 0 ? 0 - static_cast<std::uint64_t>(sum) : static_cast<std::uint64_t>(sum);
    const NumberText digits = NumberText::decimal(magnitude);
    print_or_raise({sum < 0 ? "-" : "", digits.view(), "\n"});
}

}  // namespace

int process_entry() {
    install_stack_overflow_handler();
    // Named before anything deeper runs, so that a notice names it too.
    name_main_thread();
    prepare_platform_system();
    int status = success_status;
    try {
        run_sum_command();
    } catch (const FatalFailure&) {
        status = failure_status;
    }
    finish_standard_output();
    return status;
}

// Each failure point calls raise_fatal on the line of its position, where the trace places its frame.
void run_sum_command() {
    Numbers numbers;
    LineValues input_line(numbers);
    if (const auto read = read_input_line(input_line); !read) {
        std::string message = ": " + render_detailed(current_system(), read.error());
        raise_fatal(FatalFailure::built(std::move(message), SourcePosition::current()));
    }
    // Raised once the line is read: a read failure and a malformed line win
    // over a token that did not convert, wherever in the line each is.
    if (const auto& failure = input_line.failure()) {
        std::string message = "请输入有效整数: " + std::string(render_parse_error(*failure));
        raise_fatal(FatalFailure::built(std::move(message), SourcePosition::current()));
    }
    if (numbers.size() < 1) raise_fatal(missing_element(numbers, 0, SourcePosition::current()));
    if (numbers.size() < 2) raise_fatal(missing_element(numbers, 1, SourcePosition::current()));
    print_sum(add_numbers(numbers[0], numbers[1]));
}

std::int64_t add_numbers(std::int64_t first, std::int64_t second) {
    std::int64_t sum;
    if (__builtin_add_overflow(first, second, &sum)) {
        raise_fatal(FatalFailure::fixed("attempt to add with overflow", SourcePosition::current()));
    }
    return sum;
}

}  // namespace sum64
