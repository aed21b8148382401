// Layer diagnostics/.
// The files that the stack trace reads its names and positions from, and the
// one gate through which each is opened. A file is read only when it is
// what it claims to be: named by an absolute path, a regular file of a sane
// size (opened without blocking, so a FIFO or a device cannot hang the
// trace), well-formed wherever the reader will look, and of the very build
// that is running: its build ID is that of a module loaded in this process,
// and a separate debug file is taken only for a module without debug
// information of its own and, where the module's debug link carries a CRC,
// only with that CRC. No heap memory.
//
// The gate's rules (which file may stand for which module, where a debug
// file is looked for, the CRC and the cache of CRCs taken) are written here
// over files as bytes and identities (debug_files.cpp); the system's calls
// that open files and list the loaded modules are POSIX (debug_files_posix.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "diagnostics/elf_facts.hpp"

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

// What the system says of an open file: which file it is, and, with its size
// and time of change, whether its content may have changed since.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t changed_seconds = 0;
    std::int64_t changed_nanoseconds = 0;

    bool is_same_file(const FileIdentity& other) const noexcept {
        return device == other.device && inode == other.inode;
    }
    bool is_same_content(const FileIdentity& other) const noexcept {
        return inode != 0 && is_same_file(other) && size == other.size && changed_seconds == other.changed_seconds &&
               changed_nanoseconds == other.changed_nanoseconds;
    }
};

// A file opened for the gate: its bytes, and which file it is.
class OpenedFile : public ByteSource {
public:
    virtual FileIdentity identity() const noexcept = 0;

protected:
    ~OpenedFile() = default;
};

// The CRC-32 of a debug link (the reflected polynomial 0xEDB88320) over the
// whole file; nothing when a read fails.
std::optional<std::uint32_t> debug_link_crc_of(const ByteSource& file) noexcept;

// The CRCs already taken: one trace asks for the same debug file's up to
// three times (the reader's state, our look-up, the state of its symbols),
// and each is a pass over the whole file. A file is known by its identity,
// size and time of change; the trace runs one report at a time.
class CrcCache {
public:
    std::optional<std::uint32_t> crc_of(const OpenedFile& file) noexcept;

private:
    struct Entry {
        FileIdentity identity;
        std::uint32_t crc = 0;
    };
    std::array<Entry, 4> entries_{};
    std::size_t next_ = 0;
};

// Whether `file`, which carries the build ID of the loaded module whose file
// is `module`, may be read for it: it is the module's own file, or a
// separate debug file of a module without debug information of its own,
// carrying the CRC that the module's debug link asks for, if it has one.
bool is_debug_file_of(const OpenedFile& file, const OpenedFile& module, CrcCache& crcs) noexcept;
// The same for a module whose facts are read, and `file` another file.
bool is_separate_debug_file_of(const OpenedFile& file, const ElfFacts& module, CrcCache& crcs) noexcept;

// Where debuggers keep debug files.
inline constexpr std::string_view debug_root = "/usr/lib/debug";

// The path of a debug file by its build ID: debug_root, then
// "/.build-id/xx/yyyy.debug" with the ID's bytes in hexadecimal, in `path`
// with a NUL after it; null when the ID is shorter than two bytes or the
// path does not fit.
const char* build_id_debug_path(const BuildId& id, std::span<char> path) noexcept;

// The places where a program's debug link may name its debug file, in the
// order they are tried: beside the program, in .debug/ beside it, and below
// debug_root by the program's folder.
inline constexpr std::size_t debug_link_places = 3;
// The path of place `place` for the program at `program_path`, whose debug
// link names `link_name`, in `path` with a NUL after it; null when it does
// not fit.
const char* debug_link_path(std::size_t place, std::string_view program_path, std::string_view link_name,
                            std::span<char> path) noexcept;

}  // namespace sum64
