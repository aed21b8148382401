// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
#include "diagnostics/thread_name.hpp"

namespace sum64 {
namespace {

thread_local bool is_main_thread = false;

}  // namespace

void name_main_thread() noexcept {
    describe_thread_to_system();
    is_main_thread = true;
}

std::string_view current_thread_name() noexcept { return is_main_thread ? "main" : "<unknown>"; }

}  // namespace sum64
