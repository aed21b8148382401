// Windows side of the stack trace: the frames from the unwind tables of the
// program (RtlCaptureContext, RtlLookupFunctionEntry, RtlVirtualUnwind), and
// their names from the debug-help library, loaded at run time: without it,
// or without a name, a frame is shown without one.
#include <algorithm>
#include <cstring>

#include "diagnostics/stack_walk.hpp"
#include "base/windows_api.hpp"

namespace sum64 {
namespace {

// The few debug-help calls, as the library exports them.
constexpr DWORD undecorated_names = 0x00000002;  // SYMOPT_UNDNAME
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

using SymSetOptionsCall = DWORD(WINAPI*)(DWORD options);
using SymInitializeCall = BOOL(WINAPI*)(HANDLE process, PCSTR search_path, BOOL invade_process);
using SymFromAddrCall = BOOL(WINAPI*)(HANDLE process, DWORD64 address, PDWORD64 displacement, SymbolInfo* symbol);

template <class Call>
Call library_call(HMODULE library, const char* name) noexcept {
    // Through the generic function type, which converts to any other.
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// Loaded and initialised at the first name asked for; null without it.
SymFromAddrCall symbol_lookup() noexcept {
    static const SymFromAddrCall lookup = []() -> SymFromAddrCall {
        // From the system folder only: a library of that name beside the
        // program (a downloads folder) must never run.
        const HMODULE library = LoadLibraryExA("dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (library == nullptr) return nullptr;
        const auto set_options = library_call<SymSetOptionsCall>(library, "SymSetOptions");
        const auto initialize = library_call<SymInitializeCall>(library, "SymInitialize");
        const auto from_address = library_call<SymFromAddrCall>(library, "SymFromAddr");
        if (set_options == nullptr || initialize == nullptr || from_address == nullptr) return nullptr;
        (void)set_options(undecorated_names);
        if (!initialize(GetCurrentProcess(), nullptr, TRUE)) return nullptr;
        return from_address;
    }();
    return lookup;
}

}  // namespace

std::size_t walk_stack(std::span<std::uintptr_t> addresses) noexcept {
    CONTEXT context;
    RtlCaptureContext(&context);
    std::size_t count = 0;
    while (count < addresses.size() && context.Rip != 0) {
        addresses[count++] = context.Rip;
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

std::string_view find_symbol(std::uintptr_t address, std::span<char> buffer) noexcept {
    const SymFromAddrCall lookup = symbol_lookup();
    if (lookup == nullptr || buffer.empty()) return {};
    SymbolInfo symbol{};
    symbol.SizeOfStruct = symbol_info_size;
    symbol.MaxNameLen = longest_name;
    DWORD64 displacement = 0;
    if (!lookup(GetCurrentProcess(), address, &displacement, &symbol)) return {};
    const std::size_t length = std::min<std::size_t>({symbol.NameLen, longest_name, buffer.size() - 1});
    std::memcpy(buffer.data(), symbol.Name, length);
    buffer[length] = '\0';
    return {buffer.data(), length};
}

}  // namespace sum64
