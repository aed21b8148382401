// Layer diagnostics/: includes base/, text/, streams/ and diagnostics/ only.
// The separate debug file of the running program, found as a debugger finds
// it: by the build ID that its code carries, under /usr/lib/debug/.build-id/,
// or by the name in its debug link, beside the program, in .debug/ beside it
// or under /usr/lib/debug/. Only a file with the program's own build ID is
// taken. POSIX only; no heap memory.
#pragma once

#include <span>

namespace sum64 {

// The file's path, followed by a NUL byte, in `path`; false when there is none.
bool find_separate_debug_file(std::span<char> path) noexcept;

}  // namespace sum64
