// A test-only program that leads the diagnostics where the real program's
// input cannot: two reports in one process, a failure raised while a report is
// written, an exhausted stack, other faults, and refused allocations. It runs
// the real entry and streams wherever it can, with the real system under them;
// its mode is its one argument.
#include <csignal>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "base/fatal_failure.hpp"
#include "streams/standard_streams.hpp"
#include "streams/system.hpp"
#include "sum/main.hpp"
#include "tests/support/process_overrides.hpp"
#include "tests/support/refused_allocation.hpp"

namespace sum64 {
namespace {

// The real system, with something done before each read of standard input
// and before each write to standard error.
class ProbeSystem final : public System {
public:
    std::function<void()> before_read = [] {};
    std::function<void()> before_error_write = [] {};

    std::expected<Handle, OsErrorCode> standard_handle(StandardStream stream) override {
        return real_.standard_handle(stream);
    }
    bool is_console(Handle handle) override { return real_.is_console(handle); }
    Transfer read_bytes(Handle handle, std::span<char> into) override {
        before_read();
        return real_.read_bytes(handle, into);
    }
    Transfer write_bytes(Handle handle, std::span<const char> bytes) override {
        if (is_standard_error(handle)) before_error_write();
        return real_.write_bytes(handle, bytes);
    }
    ConsoleRead read_console(Handle handle, std::span<char16_t> into) override {
        before_read();
        return real_.read_console(handle, into);
    }
    Transfer write_console(Handle handle, std::span<const char16_t> units) override {
        if (is_standard_error(handle)) before_error_write();
        return real_.write_console(handle, units);
    }
    std::uint32_t console_output_code_page() override { return real_.console_output_code_page(); }
    std::size_t utf16_to_utf8(std::span<const char16_t> units, std::span<char> into) override {
        return real_.utf16_to_utf8(units, into);
    }
    std::size_t utf8_to_utf16(std::span<const char> bytes, std::span<char16_t> into) override {
        return real_.utf8_to_utf16(bytes, into);
    }
    std::string error_text(OsErrorCode code) override { return real_.error_text(code); }
    [[noreturn]] void fail_fast() override {
        real_.fail_fast();
        std::unreachable();
    }

private:
    bool is_standard_error(Handle handle) {
        const auto error = real_.standard_handle(StandardStream::error);
        return error && error->value == handle.value;
    }

    System& real_ = platform_system();
};

volatile char stop_never = 0;

[[gnu::noinline]] std::size_t exhaust_stack(std::size_t depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (stop_never == 1) return frame[0];
    return exhaust_stack(depth + 1) + static_cast<std::size_t>(frame[0]);
}

int run_with(ProbeSystem& system) {
    const SystemOverride scoped(system);
    return process_entry();
}

// The report of the failing run is under way when its first write goes out.
int fail_during_report(bool fixed_message) {
    ProbeSystem system;
    bool raised = false;
    system.before_error_write = [&] {
        if (std::exchange(raised, true)) return;
        raise_fatal(fixed_message ? FatalFailure::fixed("raised inside the report", SourcePosition::current())
                                  : FatalFailure::built("built inside the report", SourcePosition::current()));
    };
    return run_with(system);
}

int fault_while_reading(const std::function<void()>& fault) {
    ProbeSystem system;
    system.before_read = fault;
    return run_with(system);
}

volatile std::size_t refused_size = end_to_end::refused_allocation_size;
// Kept, so that no allocation is optimised away.
void* volatile allocated = nullptr;

int allocate(const std::function<void*()>& allocation) {
    allocated = allocation();
    return 0;
}

int run_mode(std::string_view mode) {
    if (mode == "fail-during-report-fixed") return fail_during_report(true);
    if (mode == "fail-during-report-built") return fail_during_report(false);
    if (mode == "exhaust-stack") return fault_while_reading([] { (void)exhaust_stack(0); });
    if (mode == "write-through-null") {
        return fault_while_reading([] { *static_cast<volatile int*>(nullptr) = 1; });
    }
    if (mode == "raise-segv") return fault_while_reading([] { (void)std::raise(SIGSEGV); });
    if (mode == "new") return allocate([] { return ::operator new(refused_size); });
    if (mode == "new-array") return allocate([] { return new char[refused_size]; });
    if (mode == "new-nothrow") return allocate([] { return ::operator new(refused_size, std::nothrow); });
    if (mode == "new-aligned") return allocate([] { return ::operator new(refused_size, std::align_val_t{64}); });
    return 2;
}

}  // namespace
}  // namespace sum64

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    // Called from main itself, as in the program: a trace ends at the entry's caller.
    if (mode == "two-runs") {
        (void)sum64::process_entry();
        return sum64::process_entry();
    }
    return sum64::run_mode(mode);
}
