// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
#include "base/allocation_failure.hpp"

#include <string_view>

#include "base/number_text.hpp"
#include "streams/standard_streams.hpp"

namespace sum64 {

void report_allocation_failure(std::uint64_t size) {
    // Built on the stack: the heap is what just failed.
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

}  // namespace sum64
