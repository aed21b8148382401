// Layer diagnostics/.
// The platform's half of a stack trace: the frames of the calling thread, the
// function that holds a code address, and what the debug information says of
// the code there. Everything here runs while a report is written: no heap
// memory of ours, and nothing is opened before the first trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace sum64 {

// One frame of the code at an address: the function that holds it, or a call
// inlined into that function. Views valid until the taker returns.
struct CodeFrame {
    std::string_view name;   // the symbol, possibly mangled; empty when unknown
    std::string_view file;   // as the debug information names it; empty when unknown
    std::uint32_t line = 0;  // 0 when unknown
};

// Takes the frames of one code address, the innermost inlined call first and
// the function that holds them last; false asks for no more.
class CodeFrameTaker {
public:
    virtual bool take(const CodeFrame& frame) noexcept = 0;

protected:
    ~CodeFrameTaker() = default;
};

// The return address of each frame of the calling thread, innermost first,
// as many as fit; the number found.
std::size_t walk_stack(std::span<std::uintptr_t> return_addresses) noexcept;

// The first byte of the function that a return address returns into, from the
// unwind tables, which even a program without symbols keeps; 0 when unknown.
std::uintptr_t function_start(std::uintptr_t return_address) noexcept;

// Hands every frame known at the code address to `taker`; none when nothing
// is known of it.
void describe_code(std::uintptr_t address, CodeFrameTaker& taker) noexcept;

}  // namespace sum64
