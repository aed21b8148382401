// Layer diagnostics/.
// Every notice here keeps the rules of last_resort.hpp: no heap, no lock,
// raw writes.
#include "diagnostics/last_resort.hpp"

#include <array>
#include <string_view>

#include "base/allocation_failure.hpp"
#include "base/number_text.hpp"
#include "diagnostics/failure_report.hpp"
#include "streams/standard_streams.hpp"
#include "streams/standard_write.hpp"

namespace sum64 {

void report_allocation_failure(std::uint64_t size) {
    char notice[64];
    constexpr std::string_view opening = "memory allocation of ";
    constexpr std::string_view closing = " bytes failed\n";
    const NumberText digits = NumberText::decimal(size);
    char* end = notice + opening.copy(notice, opening.size());
    end += digits.view().copy(end, digits.view().size());
    end += closing.copy(end, closing.size());
    (void)write_to_standard_error(std::string_view(notice, static_cast<std::size_t>(end - notice)));
    abort_process();
}

void write_stack_overflow_notice() noexcept {
    const std::string_view pieces[] = {"\nthread '", current_thread_name(), "' has overflowed its stack\n"};
    std::array<char, 64> notice;
    std::size_t length = 0;
    for (const std::string_view piece : pieces) length += piece.copy(notice.data() + length, notice.size() - length);
    (void)write_to_standard_error(std::string_view(notice.data(), length));
}

void abort_on_incomplete_transfer(System& system) {
    // The notice would itself be left pending if standard error is the stuck
    // handle: a transfer left pending while the notice is written ends at once
    // without it. The mark covers only that write, so a scripted end, which
    // returns to the test, leaves the next one its notice.
    static bool writing_notice = false;
    if (!writing_notice) {
        writing_notice = true;
        (void)write_to_standard_error(
            system, "fatal runtime error: I/O error: operation failed to complete synchronously, aborting\n");
    }
    writing_notice = false;
    system.fail_fast();
    std::unreachable();  // the back end's end never returns
}

}  // namespace sum64
