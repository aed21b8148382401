// Layer diagnostics/.
// The files that the stack trace reads its names and positions from, and the
// one gate through which each is opened. A file is read only when it is
// what it claims to be: named by an absolute path, a regular file of a sane
// size (opened without blocking, so a FIFO or a device cannot hang the
// trace), well-formed wherever the reader will look, and of the very build
// that is running: its build ID is that of a module loaded in this process,
// and a separate debug file is taken only for a module without debug
// information of its own and, where the module's debug link carries a CRC,
// only with that CRC. POSIX only; no heap memory.
#pragma once

#include <span>

namespace sum64 {

// An open descriptor of the file at `path` when the trace may read it; -1
// when it may not, whatever the reason.
int open_trusted_debug_file(const char* path) noexcept;

// The running program's separate debug file, found as a debugger finds it:
// by its build ID under /usr/lib/debug/.build-id/, or by the name in its
// debug link, beside the program, in .debug/ beside it or under
// /usr/lib/debug/; only a file that open_trusted_debug_file takes. Its path,
// followed by a NUL byte, in `path`; false when there is none.
bool find_separate_debug_file(std::span<char> path) noexcept;

}  // namespace sum64
