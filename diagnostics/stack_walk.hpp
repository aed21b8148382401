// The platform's half of a stack trace: the frames of the calling thread and
// the names of the functions they are in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace sum64 {

// The return address of each frame of the calling thread, innermost first,
// as many as fit; the number found.
std::size_t walk_stack(std::span<std::uintptr_t> addresses) noexcept;

// The symbol (as the program's symbol table holds it, possibly mangled) of the
// function that holds the code address, copied into `buffer`, cut to fit and
// followed by a NUL byte; empty when none is found.
std::string_view find_symbol(std::uintptr_t address, std::span<char> buffer) noexcept;

}  // namespace sum64
