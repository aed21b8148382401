#include "sum/main.hpp"

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "base/number_text.hpp"
#include "diagnostics/report_ending.hpp"
#include "diagnostics/report_guard.hpp"
#include "diagnostics/report_settings.hpp"
#include "diagnostics/stack_overflow.hpp"
#include "diagnostics/thread_name.hpp"
#include "streams/standard_streams.hpp"
#include "base/fatal_failure.hpp"
#include "base/growable_array.hpp"
#include "text/integer_token.hpp"
#include "text/token_values.hpp"

namespace sum64 {
namespace {

constexpr int success_status = 0;
constexpr int failure_status = 101;

// Each call site is its own failure point.
std::int64_t element_at(const Numbers& numbers, std::size_t index,
                        SourcePosition position = SourcePosition::current()) {
    if (index >= numbers.size()) {
        raise_fatal(FatalFailure::built("index out of bounds: the len is " +
                                            std::string(NumberText::decimal(numbers.size()).view()) +
                                            " but the index is " + std::string(NumberText::decimal(index).view()),
                                        position));
    }
    return numbers[index];
}

void print_sum(std::int64_t sum) {
    // The magnitude as unsigned, so the smallest value needs no special case.
    const std::uint64_t magnitude = sum < 0 ? 0 - static_cast<std::uint64_t>(sum) : static_cast<std::uint64_t>(sum);
    const NumberText digits = NumberText::decimal(magnitude);
    print_or_raise({sum < 0 ? "-" : "", digits.view(), "\n"});
}

// The report's header and message lines, byte for byte.
void write_failure_report(const FatalFailure& failure) {
    const SourcePosition& position = failure.position();
    const NumberText line = NumberText::decimal(position.line);
    const NumberText column = NumberText::decimal(position.column);
    const std::array<std::string_view, 12> pieces = {
        "\n",   "thread '", current_thread_name(), "' failed at ", position.file, ":", line.view(), ":", column.view(),
        ":\n", failure.message(), "\n",
    };

    std::size_t length = 0;
    for (const std::string_view piece : pieces) length += piece.size();
    std::array<char, 512> report{};
    if (length <= report.size()) {
        char* end = report.data();
        for (const std::string_view piece : pieces) end += piece.copy(end, piece.size());
        (void)write_to_standard_error(std::string_view(report.data(), length));
        return;
    }
    for (const std::string_view piece : pieces) {
        if (!write_to_standard_error(piece)) return;
    }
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

void run_sum_command() {
    TextBuffer input_line;
    if (const auto read = read_input_line(input_line); !read) {
        raise_fatal(FatalFailure::built(": " + render_detailed(current_system(), read.error()),
                                        SourcePosition::current()));
    }
    Numbers numbers;
    if (const auto appended = append_token_values(std::string_view(input_line.data(), input_line.size()), numbers);
        !appended) {
        raise_fatal(FatalFailure::built("请输入有效整数: " + std::string(render_parse_error(appended.error())),
                                        SourcePosition::current()));
    }
    const std::int64_t first = element_at(numbers, 0);
    const std::int64_t second = element_at(numbers, 1);
    print_sum(add_numbers(first, second));
}

std::int64_t add_numbers(std::int64_t first, std::int64_t second) {
    std::int64_t sum;
    if (__builtin_add_overflow(first, second, &sum)) {
        raise_fatal(FatalFailure::fixed("attempt to add with overflow", SourcePosition::current()));
    }
    return sum;
}

// Kept out of line: its return address marks the frame of the failed check.
[[gnu::noinline]] void raise_fatal(FatalFailure failure) {
    const auto failing_check = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    {
        const InReportMark mark(failure);
        const StackTraceStyle style = stack_trace_style();
        const std::lock_guard lock(report_lock());
        write_failure_report(failure);
        write_report_ending(style, failing_check);
    }
    throw failure;
}

}  // namespace sum64
