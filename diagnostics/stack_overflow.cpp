// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
#include "diagnostics/stack_overflow.hpp"

#include <array>
#include <string_view>

#include "diagnostics/thread_name.hpp"
#include "streams/standard_streams.hpp"

namespace sum64 {

void write_stack_overflow_notice() noexcept {
    const std::string_view pieces[] = {"\nthread '", current_thread_name(), "' has overflowed its stack\n"};
    std::array<char, 64> notice;
    std::size_t length = 0;
    for (const std::string_view piece : pieces) length += piece.copy(notice.data() + length, notice.size() - length);
    (void)write_to_standard_error(std::string_view(notice.data(), length));
}

}  // namespace sum64
