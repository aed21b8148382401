// Layer diagnostics/.
// The checked reading of an ELF file that the stack trace's reader will map:
// a file is taken only when everything the reader relies on lies inside it
// (the section headers, every section with content, the section names, the
// string table of each symbol table, the headers of compressed sections, the
// build ID note and the debug link), so that no damaged or hostile file can
// make the reader touch a byte past its end. The format is ELF, whatever
// the system; the POSIX build's trace is what reads it. No heap memory.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sum64 {

// The bytes of a file, read at an offset; a read past the end fails.
class ByteSource {
public:
    virtual std::uint64_t size() const noexcept = 0;
    // The whole run of bytes at `offset`, or false.
    virtual bool read_at(std::uint64_t offset, void* into, std::size_t size) const noexcept = 0;

protected:
    ~ByteSource() = default;
};

struct BuildId {
    std::array<unsigned char, 64> bytes{};
    std::size_t size = 0;

    std::span<const unsigned char> view() const noexcept { return {bytes.data(), size}; }
    bool operator==(const BuildId& other) const noexcept { return std::ranges::equal(view(), other.view()); }
};

// The GNU build ID among notes laid out at `alignment`, in a file's section
// or a module's segment in memory; empty when no whole one is there.
BuildId find_build_id(std::span<const unsigned char> notes, std::size_t alignment) noexcept;

// What a debugger looks for in a file's sections.
struct ElfFacts {
    BuildId build_id;                    // empty without a build ID
    std::array<char, 256> debug_link{};  // the name in the debug link, NUL-terminated; empty without one
    std::uint32_t debug_link_crc = 0;
    bool has_debug_information = false;  // the file's own .debug_info, plain or compressed

    std::string_view debug_link_name() const noexcept { return debug_link.data(); }
};

// No debug section, compressed or not, is larger: a claim beyond it is a lie.
inline constexpr std::uint64_t largest_debug_section = std::uint64_t{1} << 30;

// The facts of a well-formed file; nothing when any part that the reader
// would read is damaged, lies outside the file or claims an unreasonable size.
std::optional<ElfFacts> read_elf_facts(const ByteSource& file) noexcept;

}  // namespace sum64
