// Layer diagnostics/.
// Windows side of the stack trace: the frames from the unwind tables of the
// program (RtlCaptureContext, RtlLookupFunctionEntry, RtlVirtualUnwind), and
// their names and source positions, inlined calls included, from the
// debug-help library, loaded at run time: without it, or where it knows
// nothing of an address, a frame is shown without a name or a position.
// The library reads only the PDB beside the program, and its end of the
// process on a damaged PDB ends only the names.
#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <string_view>

#include "base/windows_api.hpp"
#include "diagnostics/stack_walk.hpp"

namespace sum64 {
namespace {

// The few debug-help calls, as the library exports them.
constexpr DWORD undecorated_names = 0x00000002;  // SYMOPT_UNDNAME
constexpr DWORD line_numbers = 0x00000010;       // SYMOPT_LOAD_LINES
constexpr ULONG longest_name = 1024;

struct SymbolInfo {  // SYMBOL_INFO, with room for the name after it
    ULONG SizeOfStruct;
    ULONG TypeIndex;
    ULONG64 Reserved[2];
    ULONG Index;
    ULONG Size;
    ULONG64 ModBase;
    ULONG Flags;
    ULONG64 Value;
    ULONG64 Address;
    ULONG Register;
    ULONG Scope;
    ULONG Tag;
    ULONG NameLen;
    ULONG MaxNameLen;
    CHAR Name[longest_name];
};
constexpr ULONG symbol_info_size = offsetof(SymbolInfo, Name) + 1;  // what the library calls its size

struct LineInfo {  // IMAGEHLP_LINEW64
    DWORD SizeOfStruct;
    PVOID Key;
    DWORD LineNumber;
    PWSTR FileName;
    DWORD64 Address;
};

using SymSetOptionsCall = DWORD(WINAPI*)(DWORD options);
using SymInitializeWCall = BOOL(WINAPI*)(HANDLE process, PCWSTR search_path, BOOL invade_process);
using SymFromAddrCall = BOOL(WINAPI*)(HANDLE process, DWORD64 address, PDWORD64 displacement, SymbolInfo* symbol);
using SymGetLineFromAddrW64Call = BOOL(WINAPI*)(HANDLE process, DWORD64 address, PDWORD displacement, LineInfo* line);
using SymAddrIncludeInlineTraceCall = DWORD(WINAPI*)(HANDLE process, DWORD64 address);
using SymQueryInlineTraceCall = BOOL(WINAPI*)(HANDLE process, DWORD64 start_address, DWORD start_context,
                                              DWORD64 start_return_address, DWORD64 address, LPDWORD context,
                                              LPDWORD frame_index);
using SymFromInlineContextCall = BOOL(WINAPI*)(HANDLE process, DWORD64 address, ULONG context, PDWORD64 displacement,
                                               SymbolInfo* symbol);
using SymGetLineFromInlineContextWCall = BOOL(WINAPI*)(HANDLE process, DWORD64 address, ULONG context,
                                                       DWORD64 module_base, PDWORD displacement, LineInfo* line);

struct DebugHelp {
    SymFromAddrCall from_address = nullptr;
    SymGetLineFromAddrW64Call line_from_address = nullptr;
    // Null where the library does not know inlined calls: each address is then one frame.
    SymAddrIncludeInlineTraceCall inline_count = nullptr;
    SymQueryInlineTraceCall inline_trace = nullptr;
    SymFromInlineContextCall from_inline_context = nullptr;
    SymGetLineFromInlineContextWCall line_from_inline_context = nullptr;

    bool knows_inlined_calls() const noexcept {
        return inline_count != nullptr && inline_trace != nullptr && from_inline_context != nullptr &&
               line_from_inline_context != nullptr;
    }
};

template <class Call>
Call library_call(HMODULE library, const char* name) noexcept {
    // Through the generic function type, which converts to any other.
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// The folder of the program, where its PDB lies; null if the program's name
// does not fit.
class ProgramFolder {
public:
    ProgramFolder() noexcept {
        const DWORD length = GetModuleFileNameW(nullptr, path_.data(), static_cast<DWORD>(path_.size()));
        if (length == 0 || length >= path_.size()) return;
        const std::wstring_view name(path_.data(), length);
        const std::size_t separator = name.find_last_of(L"\\/");
        if (separator == std::wstring_view::npos) return;
        // A drive's root keeps its separator: "C:" alone is a current folder.
        path_[separator == 2 && name[1] == L':' ? separator + 1 : separator] = L'\0';
        found_ = true;
    }
    const wchar_t* path() const noexcept { return found_ ? path_.data() : nullptr; }

private:
    std::array<wchar_t, 1024> path_{};
    bool found_ = false;
};

// The debug record names the PDB without a folder, which the library tries
// from the current folder before any search path: the program's folder is
// the current folder while the library loads the program's symbols, and the
// folder before it is set back after. Static, for an abort of the library
// that never returns to its caller.
class FolderChange {
public:
    bool enter(const wchar_t* folder) noexcept {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(previous_.size()), previous_.data());
        entered_ = length > 0 && length < previous_.size() && SetCurrentDirectoryW(folder);
        return entered_;
    }
    void leave() noexcept {
        if (entered_) (void)SetCurrentDirectoryW(previous_.data());
        entered_ = false;
    }

private:
    std::array<wchar_t, 1024> previous_{};
    bool entered_ = false;
};
constinit FolderChange folder_change;

// Under Wine the library is built on a C runtime of its own, which the
// program does not use otherwise; on some damaged PDBs its assert writes a
// message and ends the process with status 3, raising no exception on the
// way. That runtime's abort signal lands back in describe_code while the
// library runs: the library's frames are abandoned, not unwound (they hold
// nothing of ours), and the library is never called again.
struct AbortLanding {
    void* registers[5] = {};  // what __builtin_setjmp keeps
    bool armed = false;
};
constinit AbortLanding abort_landing;

void land_after_abort(int /*signal*/) noexcept {
    if (abort_landing.armed) __builtin_longjmp(abort_landing.registers, 1);
}

using AbortHandler = void (*)(int);
using SignalCall = AbortHandler (*)(int signal, AbortHandler handler);

// The library, from the system folder only: a library of that name beside
// the program (a downloads folder) must never run. Its runtime, under Wine,
// takes the standard handles once, as it loads with the library: it takes
// no standard error, so that nothing it writes breaks into the report.
HMODULE load_library() noexcept {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    (void)SetStdHandle(STD_ERROR_HANDLE, nullptr);
    const HMODULE library = LoadLibraryExA("dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    (void)SetStdHandle(STD_ERROR_HANDLE, error);
    if (const HMODULE runtime = GetModuleHandleA("ucrtbase.dll"); runtime != nullptr) {
        if (const auto set_signal = library_call<SignalCall>(runtime, "signal"); set_signal != nullptr) {
            (void)set_signal(SIGABRT, land_after_abort);
        }
    }
    return library;
}

// Loads and initialises the library with the program's symbols; false
// leaves the trace without it.
bool start_debug_help(DebugHelp& found) noexcept {
    const ProgramFolder folder;
    if (folder.path() == nullptr) return false;
    const HMODULE library = load_library();
    if (library == nullptr) return false;
    const auto set_options = library_call<SymSetOptionsCall>(library, "SymSetOptions");
    const auto initialize = library_call<SymInitializeWCall>(library, "SymInitializeW");
    found.from_address = library_call<SymFromAddrCall>(library, "SymFromAddr");
    found.line_from_address = library_call<SymGetLineFromAddrW64Call>(library, "SymGetLineFromAddrW64");
    found.inline_count = library_call<SymAddrIncludeInlineTraceCall>(library, "SymAddrIncludeInlineTrace");
    found.inline_trace = library_call<SymQueryInlineTraceCall>(library, "SymQueryInlineTrace");
    found.from_inline_context = library_call<SymFromInlineContextCall>(library, "SymFromInlineContext");
    found.line_from_inline_context =
        library_call<SymGetLineFromInlineContextWCall>(library, "SymGetLineFromInlineContextW");
    if (set_options == nullptr || initialize == nullptr || found.from_address == nullptr) return false;
    (void)set_options(undecorated_names | line_numbers);
    if (!folder_change.enter(folder.path())) return false;
    const bool started = initialize(GetCurrentProcess(), folder.path(), TRUE) != FALSE;
    folder_change.leave();
    return started;
}

// The library as the traces have it, one at a time under the report's lock:
// started at the first frame described, and refused for good once it
// cannot start or has aborted.
enum class DebugHelpState { unstarted, started, refused };
struct DebugHelpUse {
    DebugHelpState state = DebugHelpState::unstarted;
    DebugHelp calls;
};
constinit DebugHelpUse debug_help;

// The debug information names the program's files relative to the repository
// root; Wine's library gives such a name with the current folder before it.
const wchar_t* relative_name(const wchar_t* file) noexcept {
    std::array<wchar_t, 1024> folder;
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0 || length >= folder.size()) return file;
    const std::wstring_view current(folder.data(), length);
    const std::wstring_view name(file);
    if (!name.starts_with(current) || name.size() <= current.size()) return file;
    // The folder ends in a separator only when it is a drive's root.
    const std::size_t rest = current.ends_with(L'\\') ? current.size() : current.size() + 1;
    if (rest == current.size() + 1 && name[current.size()] != L'\\') return file;
    return file + rest;
}

// What the library says of one frame, held until it is handed over.
class FrameText {
public:
    void set_name(const SymbolInfo& symbol) noexcept {
        name_length_ = std::min<std::size_t>({symbol.NameLen, longest_name, name_.size()});
        std::memcpy(name_.data(), symbol.Name, name_length_);
    }
    // The position's file in UTF-8; a name that does not convert is left out.
    void set_position(const LineInfo& line) noexcept {
        if (line.FileName == nullptr || line.LineNumber == 0) return;
        const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, relative_name(line.FileName), -1,
                                               file_.data(), static_cast<int>(file_.size()), nullptr, nullptr);
        if (length <= 1) return;
        file_length_ = static_cast<std::size_t>(length - 1);
        std::replace(file_.begin(), file_.begin() + file_length_, '\\', '/');
        line_ = line.LineNumber;
    }
    bool is_empty() const noexcept { return name_length_ == 0 && file_length_ == 0; }
    CodeFrame frame() const noexcept {
        return {{name_.data(), name_length_}, {file_.data(), file_length_}, file_length_ > 0 ? line_ : 0};
    }

private:
    std::array<char, longest_name> name_;
    std::size_t name_length_ = 0;
    std::array<char, 1024> file_;
    std::size_t file_length_ = 0;
    std::uint32_t line_ = 0;
};

SymbolInfo empty_symbol() noexcept {
    SymbolInfo symbol{};
    symbol.SizeOfStruct = symbol_info_size;
    symbol.MaxNameLen = longest_name;
    return symbol;
}

LineInfo empty_line() noexcept {
    LineInfo line{};
    line.SizeOfStruct = sizeof line;
    return line;
}

// The frame of the function that holds the code, without inlined calls.
FrameText describe_function(const DebugHelp& help, HANDLE process, DWORD64 address) noexcept {
    FrameText text;
    DWORD64 symbol_displacement = 0;
    if (SymbolInfo symbol = empty_symbol(); help.from_address(process, address, &symbol_displacement, &symbol)) {
        text.set_name(symbol);
    }
    DWORD line_displacement = 0;
    if (LineInfo line = empty_line();
        help.line_from_address != nullptr && help.line_from_address(process, address, &line_displacement, &line)) {
        text.set_position(line);
    }
    return text;
}

FrameText describe_in_context(const DebugHelp& help, HANDLE process, DWORD64 address, DWORD context) noexcept {
    FrameText text;
    DWORD64 symbol_displacement = 0;
    if (SymbolInfo symbol = empty_symbol();
        help.from_inline_context(process, address, context, &symbol_displacement, &symbol)) {
        text.set_name(symbol);
    }
    DWORD line_displacement = 0;
    if (LineInfo line = empty_line();
        help.line_from_inline_context(process, address, context, 0, &line_displacement, &line)) {
        text.set_position(line);
    }
    return text;
}

// The frames of the code at an address, from the library.
void describe_with(const DebugHelp& help, std::uintptr_t address, CodeFrameTaker& taker) noexcept {
    const HANDLE process = GetCurrentProcess();
    // The inlined calls first, each in its own context, then the function
    // that holds them in the context after the last.
    DWORD inlined = help.knows_inlined_calls() ? help.inline_count(process, address) : 0;
    DWORD context = 0;
    DWORD frame_index = 0;
    if (inlined > 0 && !help.inline_trace(process, address, 0, address, address, &context, &frame_index)) inlined = 0;
    if (inlined == 0) {
        const FrameText text = describe_function(help, process, address);
        if (!text.is_empty()) (void)taker.take(text.frame());
        return;
    }
    for (DWORD level = 0; level <= inlined; ++level) {
        const FrameText text = describe_in_context(help, process, address, context + level);
        if (!text.is_empty() && !taker.take(text.frame())) return;
    }
}

}  // namespace

std::size_t walk_stack(std::span<std::uintptr_t> return_addresses) noexcept {
    CONTEXT context;
    RtlCaptureContext(&context);
    std::size_t count = 0;
    while (count < return_addresses.size() && context.Rip != 0) {
        return_addresses[count++] = context.Rip;
        const DWORD64 stack = context.Rsp;
        DWORD64 image_base = 0;
        const PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &image_base, nullptr);
        if (function == nullptr) {
            // A leaf function: its return address is on top of the stack.
            std::memcpy(&context.Rip, reinterpret_cast<const void*>(context.Rsp), sizeof context.Rip);
            context.Rsp += sizeof context.Rip;
        } else {
            PVOID handler_data = nullptr;
            DWORD64 establisher_frame = 0;
            (void)RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, context.Rip, function, &context, &handler_data,
                                   &establisher_frame, nullptr);
        }
        if (context.Rsp <= stack) break;  // no progress: the tables end here
    }
    return count;
}

std::uintptr_t function_start(std::uintptr_t return_address) noexcept {
    // A return address may be the first byte after its call's function.
    DWORD64 image_base = 0;
    const PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(return_address - 1, &image_base, nullptr);
    return function == nullptr ? 0 : static_cast<std::uintptr_t>(image_base + function->BeginAddress);
}

void describe_code(std::uintptr_t address, CodeFrameTaker& taker) noexcept {
    if (debug_help.state == DebugHelpState::refused) return;
    // Every call of the library, its start too, runs with the landing armed;
    // what it handed over before an abort is written already.
    if (__builtin_setjmp(abort_landing.registers) != 0) {
        abort_landing.armed = false;
        folder_change.leave();
        debug_help.state = DebugHelpState::refused;
        return;
    }
    abort_landing.armed = true;
    if (debug_help.state == DebugHelpState::unstarted) {
        debug_help.state = start_debug_help(debug_help.calls) ? DebugHelpState::started : DebugHelpState::refused;
    }
    if (debug_help.state == DebugHelpState::started) describe_with(debug_help.calls, address, taker);
    abort_landing.armed = false;
}

}  // namespace sum64
