// Layer diagnostics/.
// POSIX side of the stack trace: the unwinder of the compiler's runtime for
// the frames, and the compiler's own debug-information reader (libbacktrace)
// for names and positions. It reads the program's file, or the separate debug
// file that the program's build ID or debug link names, with memory mapped
// from the system, never from the heap; without debug information it falls
// back to the symbol table, the program's or its debug file's, without that
// to nothing. The reader checks little of what it maps, so every file it
// opens goes through one gate that checks it first (the link wraps the
// reader's own open), and it runs contained (contained_reader.hpp): what a
// file of the running build can still make it do costs only names.
#include <backtrace.h>
#include <unwind.h>

#include <array>

#include "diagnostics/contained_reader.hpp"
#include "diagnostics/debug_files.hpp"
#include "diagnostics/stack_walk.hpp"

// The reader's open of every file, the program's, its debug files' and the
// shared libraries', redirected at link time (--wrap), which names it so.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int __wrap_backtrace_open(const char* file_name, backtrace_error_callback, void*,
                                     int* does_not_exist) noexcept {
    const int fd = sum64::open_trusted_debug_file(file_name);
    // A file refused is as one that is not there: the reader tries the next place.
    if (does_not_exist != nullptr) *does_not_exist = fd < 0 ? 1 : 0;
    return fd;
}

namespace sum64 {
namespace {

struct Walk {
    std::span<std::uintptr_t> addresses;
    std::size_t count = 0;
};

_Unwind_Reason_Code take_return_address(_Unwind_Context* context, void* data) {
    auto& walk = *static_cast<Walk*>(data);
    const std::uintptr_t address = _Unwind_GetIP(context);
    // The start-up's outermost frame says that it has no caller with an address of 0.
    if (address == 0 || walk.count == walk.addresses.size()) return _URC_END_OF_STACK;
    walk.addresses[walk.count++] = address;
    return _URC_NO_REASON;
}

// What cannot be read is left out of the trace, not reported.
void ignore_error(void*, const char*, int) {}

// Made at the first trace and kept: reading the debug information is the
// trace's whole cost, and a process without a trace never pays it.
backtrace_state* debug_information() noexcept {
    static backtrace_state* const state = backtrace_create_state(nullptr, 0, ignore_error, nullptr);
    return state;
}

void take_symbol_name(void* data, std::uintptr_t, const char* name, std::uintptr_t, std::uintptr_t) {
    if (name != nullptr) *static_cast<const char**>(data) = name;
}

// The reader looks for a stripped program's debug information in its
// separate debug file, but not for its symbol table, which is there too: a
// state of its own reads that file as if it were the program. Made at the
// first name that the program's own file does not have.
backtrace_state* debug_file_symbols() noexcept {
    static backtrace_state* const state = []() -> backtrace_state* {
        static std::array<char, 4096> path;  // the reader keeps the name
        if (!find_separate_debug_file(path)) return nullptr;
        return backtrace_create_state(path.data(), 0, ignore_error, nullptr);
    }();
    return state;
}

const char* symbol_name(backtrace_state* state, std::uintptr_t address) noexcept {
    const char* name = nullptr;
    (void)backtrace_syminfo(state, address, take_symbol_name, ignore_error, &name);
    if (name != nullptr) return name;
    if (backtrace_state* const symbols = debug_file_symbols()) {
        (void)backtrace_syminfo(symbols, address, take_symbol_name, ignore_error, &name);
    }
    return name;
}

// The reader reports the inlined calls at an address first and the function
// that holds them last; each frame is handed over once the next one shows
// whether it was the last.
class FrameRelay {
public:
    FrameRelay(backtrace_state* state, std::uintptr_t address, CodeFrameTaker& taker) noexcept
        : state_(state), address_(address), taker_(taker) {}

    // False: no more.
    bool add(const char* file, int line, const char* function) noexcept {
        if (has_pending_ && !hand_over(pending_)) return false;
        pending_ = {};
        if (function != nullptr) pending_.name = function;
        if (file != nullptr && line > 0) {
            pending_.file = file;
            pending_.line = static_cast<std::uint32_t>(line);
        }
        has_pending_ = !pending_.name.empty() || !pending_.file.empty();
        return true;
    }

    // The function that holds the code: the debug information gives a bare
    // name for some (those of an unnamed namespace, members of some classes),
    // and none for code that it cannot name (the compiler's runtime); the
    // symbol table has the whole name, mangled.
    void finish() noexcept {
        if (has_pending_ && pending_.name.starts_with("_Z")) {
            (void)hand_over(pending_);
            return;
        }
        if (const char* const symbol = symbol_name(state_, address_)) {
            pending_.name = symbol;
            has_pending_ = true;
        }
        if (has_pending_) (void)hand_over(pending_);
    }

private:
    bool hand_over(const CodeFrame& frame) noexcept {
        has_pending_ = false;
        return taker_.take(frame);
    }

    backtrace_state* state_;
    std::uintptr_t address_;
    CodeFrameTaker& taker_;
    CodeFrame pending_;
    bool has_pending_ = false;
};

int take_code_frame(void* data, std::uintptr_t, const char* file, int line, const char* function) {
    return static_cast<FrameRelay*>(data)->add(file, line, function) ? 0 : 1;
}

// Run in the reader's process only.
void describe_in_place(std::uintptr_t address, CodeFrameTaker& taker) noexcept {
    backtrace_state* const state = debug_information();
    if (state == nullptr) return;
    FrameRelay relay(state, address, taker);
    // A frame refused stops the reader; a pair of nothings, which it reports
    // where it knows nothing, leaves the symbol table to finish.
    if (backtrace_pcinfo(state, address, take_code_frame, ignore_error, &relay) == 0) relay.finish();
}

}  // namespace

std::size_t walk_stack(std::span<std::uintptr_t> return_addresses) noexcept {
    // A trace begins with its walk: it gets a reader of its own.
    end_contained_reader();
    Walk walk{return_addresses};
    (void)_Unwind_Backtrace(take_return_address, &walk);
    return walk.count;
}

std::uintptr_t function_start(std::uintptr_t return_address) noexcept {
    return reinterpret_cast<std::uintptr_t>(_Unwind_FindEnclosingFunction(reinterpret_cast<void*>(return_address)));
}

void describe_code(std::uintptr_t address, CodeFrameTaker& taker) noexcept {
    // Only code is described: the symbol table's nearest symbol would name
    // an address of data or of the stack too. The look-up takes a return
    // address, whose call lies one byte before it.
    if (_Unwind_FindEnclosingFunction(reinterpret_cast<void*>(address + 1)) == nullptr) return;
    describe_contained(address, taker, describe_in_place);
}

}  // namespace sum64
